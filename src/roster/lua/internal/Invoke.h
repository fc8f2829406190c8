// Calling a compiled form from Lua: each parameter of the row's Run is read
// from the Lua arguments by its C++ type (sources, selectors, values), all of
// them before the form runs, so a wrong argument runs nothing; the result is
// pushed by its type. A Lua function given as a selector or predicate is
// called once per element under a protected call: its error, or a result of
// the wrong kind, becomes a C++ exception that unwinds the form, which then
// hands back nothing. Main thread of the interpreter only.
#pragma once

#include <cstddef>
#include <lua.hpp>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "roster/Forms.h"
#include "roster/Manifest.h"
#include "roster/lua/internal/Containers.h"
#include "roster/lua/internal/Values.h"

namespace roster::lua {

// One Lua argument read for a parameter of type P.
template <class P>
struct Arg {
  P value;
  Arg(lua_State* L, int index) : value(Cross<P>::Read(L, index, At::Arg(index))) {}
  const P& Get() const { return value; }
};

template <class S>
struct Arg<Src<S>> {
  Source<S> source;
  Arg(lua_State* L, int index) { ReadSource(L, index, At::Arg(index), source); }
  Src<S> Get() const { return source.span; }
};

template <class S>
struct Arg<engine::OrderedSequence<S>> {
  std::shared_ptr<engine::OrderedSequence<S>> held;
  Arg(lua_State* L, int index) {
    auto* found = TestShared<engine::OrderedSequence<S>>(L, index);
    if (!found) Fail(At::Arg(index), TypeText<engine::OrderedSequence<S>>(), L, index);
    held = *found;
  }
  const engine::OrderedSequence<S>& Get() const { return *held; }
};

// A Lua function standing in for a selector or predicate.
template <class R, class A>
struct Callback {
  lua_State* L;
  int index;

  // Per element: the stack has room (the Arg made sure) and is as it was after.
  static R Call(void* self, const A& argument) {
    auto* c = static_cast<Callback*>(self);
    lua_State* L = c->L;
    lua_pushvalue(L, c->index);
    Cross<A>::Push(L, argument);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      std::string message = ErrorText(L, -1);
      lua_pop(L, 1);
      throw engine::Error("the function of argument #" + std::to_string(c->index) + " failed: " + message);
    }
    struct Pop {
      lua_State* L;
      ~Pop() { lua_pop(L, 1); }
    } pop{L};
    return Cross<R>::Read(L, -1, At::ResultOf(c->index));
  }
};

template <class R, class A>
struct Arg<Fn<R, A>> {
  Callback<R, A> callback;
  Arg(lua_State* L, int index) : callback{L, index} {
    if (lua_type(L, index) != LUA_TFUNCTION) Fail(At::Arg(index), "a function", L, index);
    EnsureStack(L, 4);
  }
  Fn<R, A> Get() { return Fn<R, A>(&callback, &Callback<R, A>::Call); }
};

template <class Result>
int PushResult(lua_State* L, const Result& result) {
  Cross<Result>::Push(L, result);
  return 1;
}

template <class... Ts>
int PushResult(lua_State* L, const Results<Ts...>& results) {
  EnsureStack(L, static_cast<int>(sizeof...(Ts)));
  std::apply([&](const Ts&... values) { (Cross<Ts>::Push(L, values), ...); }, results.values);
  return static_cast<int>(sizeof...(Ts));
}

template <class Result, class... Ps, std::size_t... I>
int CallWith(lua_State* L, Result (*run)(Ps...), std::index_sequence<I...>) {
  std::tuple<Arg<std::remove_cvref_t<Ps>>...> args{Arg<std::remove_cvref_t<Ps>>(L, static_cast<int>(I) + 1)...};
  if constexpr (std::is_void_v<Result>) {
    run(std::get<I>(args).Get()...);
    return 0;
  } else {
    return PushResult(L, run(std::get<I>(args).Get()...));
  }
}

template <class Result, class... Ps>
int Call(lua_State* L, Result (*run)(Ps...)) {
  int given = lua_gettop(L);
  if (given > static_cast<int>(sizeof...(Ps)))
    throw engine::ArgumentError("takes " + std::to_string(sizeof...(Ps)) + " arguments, got " + std::to_string(given));
  return CallWith(L, run, std::index_sequence_for<Ps...>{});
}

// A reference container made empty, and filled from a Lua table when one is given.
template <class C>
int MakeContainer(lua_State* L) {
  if (lua_gettop(L) > 1) throw engine::ArgumentError("takes at most 1 argument, the contents");
  std::shared_ptr<C> made = Type<C>::Run();
  if (!lua_isnoneornil(L, 1)) Fill(L, 1, *made);
  PushShared(L, std::move(made));
  return 1;
}

template <class R>
int Invoke(lua_State* L) {
  if constexpr (requires { typename R::Made; } && requires { R::Run(); })
    return MakeContainer<typename R::Made>(L);
  else
    return Call(L, &R::Run);
}

}  // namespace roster::lua
