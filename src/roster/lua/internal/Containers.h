// The manifest's containers as native Lua values: a userdata shares the
// container (std::shared_ptr), one metatable per container type with the
// methods that type has:
//
//   count()  #c      number of elements (listeners of an event)
//   get(i)           element at index i, from 0 (a dictionary: value under key)
//   set(i, v)        replaces the element at i (a dictionary: sets key's value)
//   add(v)           appends (hash set: whether added; dictionary: add(k, v))
//   contains(v)      membership (dictionary: containsKey(k))
//   remove(v)        removes the first equal element (dictionary: remove(k))
//   totable()        a Lua array of the elements (dictionary: a table key -> value)
//   key()            a grouping's key; item(n) a tuple's n-th item, from 1
//   add(f)/remove(id)/invoke(...)   an engine event's listeners
//
// Sources. Any container with elements of kind S, or a Lua array, is a
// source of S for the compiled forms: immutable sequences are read in place,
// everything else is copied first, so a selector that changes the container
// cannot disturb the operation. Main thread of the interpreter only.
#pragma once

#include <cmath>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/ecs/EntityIndex.h"
#include "engine/ecs/PrimaryEntityIndex.h"
#include "engine/event/EngineEvent.h"
#include "engine/query/Query.h"
#include "engine/script/LuaBridge.h"
#include "roster/lua/internal/Values.h"

namespace roster::lua {

// ---- elements and sources ----------------------------------------------------------

// The element kind of a container (a dictionary's: its pairs); void for
// types without elements (events, tuples, entity indexes).
template <class C>
struct Elements {
  using type = void;
};
// Chosen when the container declares value_type; otherwise the element kind stays void, and the
// code below leaves out the element methods and the source field.
template <class C>
  requires requires { typename C::value_type; }
struct Elements<C> {
  using type = typename C::value_type;
};
template <class C>
using ElementOf = typename Elements<C>::type;

// Groupings are told apart because their items can be read in place, and because Fill refuses to
// give them contents.
template <class C>
inline constexpr bool kIsGrouping = false;
template <class K, class T>
inline constexpr bool kIsGrouping<engine::Grouping<K, T>> = true;
// A nested Enumerator type is the mark of a dictionary. A container that gains a type of that name
// would be treated as keyed throughout this header.
template <class C>
inline constexpr bool kIsDictionary = requires { typename C::Enumerator; };

// Elements read in place or copied (bool elements always copied: a
// std::vector<bool> lends no span).
template <class T>
struct Source {
  // Points into owned after a copy, or into the container held by keep. Copying a Source would
  // leave the new span on the old object's storage, so sources are handed on by reference.
  std::span<const T> span;
  std::vector<T> owned;
  // Keeps a container that is read in place alive, even if Lua collects its userdata meanwhile.
  std::shared_ptr<const void> keep;

  template <class R>
  void Copy(const R& range) {
    owned.assign(range.begin(), range.end());
    span = owned;
  }
};
template <>
struct Source<bool> {
  std::span<const bool> span;
  // A plain array, since a span needs contiguous bool objects.
  std::unique_ptr<bool[]> owned;

  template <class R>
  void Copy(const R& range) {
    // Counted by a first pass, so the range needs no size() but must allow being walked twice.
    std::size_t n = 0;
    for (auto it = range.begin(); it != range.end(); ++it) ++n;
    owned = std::make_unique<bool[]>(n);
    std::size_t i = 0;
    for (bool b : range) owned[i++] = b;
    span = std::span<const bool>(owned.get(), n);
  }
};

// What a container's metatable says about it as a source.
struct SourceInfo {
  // fill casts its untyped target to Source<element>, so a caller must compare element with its
  // own type before calling.
  std::type_index element;
  void (*fill)(lua_State* L, int index, void* source);
};
inline constexpr const char* kSourceField = "__roster_source";

// An unchecked cast, for callers that already know the type from the metatable. TestShared is the
// checked counterpart.
template <class C>
std::shared_ptr<C>& SharedAt(lua_State* L, int index) {
  return *static_cast<std::shared_ptr<C>*>(lua_touserdata(L, index));
}

// Null when the value at index is not a userdata with C's own metatable.
template <class C>
std::shared_ptr<C>* TestShared(lua_State* L, int index) {
  return static_cast<std::shared_ptr<C>*>(luaL_testudata(L, index, MetaName<C>()));
}

template <class C>
void FillSource(lua_State* L, int index, void* out) {
  using T = ElementOf<C>;
  auto& source = *static_cast<Source<T>*>(out);
  const std::shared_ptr<C>& container = SharedAt<C>(L, index);
  // Sequences and groupings lend their items and are pinned through keep. bool is left out because
  // Source<bool> has no keep and must copy.
  if constexpr (!std::is_same_v<T, bool> && (std::is_same_v<C, engine::Sequence<T>> || kIsGrouping<C>)) {
    source.span = container->Items();
    source.keep = container;
  } else {
    source.Copy(*container);
  }
}

// Accepts a Lua array or a container userdata whose element type is exactly T; a container of
// int32 is no source of int64. Anything else fails with the type that was found.
template <class T>
void ReadSource(lua_State* L, int index, const At& at, Source<T>& out) {
  if (lua_type(L, index) == LUA_TTABLE) {
    TopGuard guard(L);
    // The raw length ignores a __len metamethod, and the raw reads below ignore __index, so no Lua
    // code runs between elements on their account.
    auto n = static_cast<lua_Integer>(lua_rawlen(L, index));
    std::vector<T> items;
    items.reserve(static_cast<std::size_t>(n));
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, i);
      // Errors count from 1 as Lua does: a bad third item is reported as element 3.
      items.push_back(Cross<T>::Read(L, -1, at.Elem(i)));
      // Popped in every round, so the stack does not grow with the length of the table.
      lua_pop(L, 1);
    }
    out.Copy(items);
    return;
  }
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
    lua_getfield(L, -1, kSourceField);
    auto* info = static_cast<const SourceInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    // The type test is what makes the untyped call valid, as out is a Source<T>.
    if (info && info->element == typeid(T)) return info->fill(L, index, &out);
  }
  Fail(at, "a sequence of " + TypeText<T>(), L, index);
}

// ---- container userdata ---------------------------------------------------------------

template <class C>
void PushShared(lua_State* L, std::shared_ptr<C> container);

// Checks argument 1, so a method called with a dot instead of a colon gets an error and not a wild
// cast. The reference points into the userdata and holds while that is alive; copy the pointer to
// keep the container longer.
template <class C>
std::shared_ptr<C>& Self(lua_State* L) {
  if (auto* held = TestShared<C>(L, 1)) return *held;
  Fail(At::Arg(1), TypeText<C>(), L, 1);
}

template <class C>
engine::ObjectRef BoxShared(lua_State* L, int index) {
  return engine::ObjectRef::FromShared(SharedAt<C>(L, index));
}

// The way back for a container boxed as an ObjectRef: PushObject finds this function under C's
// type.
template <class C>
void PushBoxedShared(lua_State* L, const engine::ObjectRef& object) {
  PushShared<C>(L, object.Share<C>());
}

// A static member of a template is instantiated only where it is used. PushShared names done for
// that reason, which registers the pusher for each container type it is compiled for.
template <class C>
struct SharedRegistration {
  static inline const bool done = RegisterObjectPusher(typeid(C), &PushBoxedShared<C>);
};

// Shared generic references and sequences cross as their userdata; nil is null.
template <GenericType C>
  requires(!kIsValueType<C>)
struct Cross<std::shared_ptr<C>> {
  static std::shared_ptr<C> Read(lua_State* L, int index, const At& at) {
    // Mirrors PushShared, which pushes nil for a null pointer.
    if (lua_isnil(L, index)) return nullptr;
    if (auto* held = TestShared<C>(L, index)) return *held;
    Fail(at, TypeText<C>(), L, index);
  }
  static void Push(lua_State* L, const std::shared_ptr<C>& value) { PushShared<C>(L, value); }
};

// Passed by value: reading takes any source of T and copies its elements, while pushing moves the
// sequence into a new shared one.
template <class T>
struct Cross<engine::Sequence<T>> {
  static engine::Sequence<T> Read(lua_State* L, int index, const At& at) {
    Source<T> source;
    ReadSource(L, index, at, source);
    return engine::Sequence<T>(std::vector<T>(source.span.begin(), source.span.end()));
  }
  static void Push(lua_State* L, engine::Sequence<T> value) {
    PushShared(L, std::make_shared<engine::Sequence<T>>(std::move(value)));
  }
};

// Has Push but no Read, so it can be a result; using it as an argument does not compile.
template <class T>
struct Cross<engine::OrderedSequence<T>> {
  static void Push(lua_State* L, engine::OrderedSequence<T> value) {
    PushShared(L, std::make_shared<engine::OrderedSequence<T>>(std::move(value)));
  }
};

// Lua refuses nil and NaN as table keys by raising its own error from inside the store. Testing
// beforehand turns that into a C++ exception with a clear text.
template <class K>
void CheckTableKey(const K& key) {
  if constexpr (std::is_floating_point_v<K>) {
    if (std::isnan(key)) throw engine::ArgumentError("a NaN key has no place in a Lua table");
  } else if constexpr (std::is_same_v<K, engine::ObjectRef>) {
    if (key.IsNull()) throw engine::ArgumentError("a null key has no place in a Lua table");
  }
}

// The current Lua thread of an event's invoke, for its listeners.
lua_State*& InvokingState();

template <class... Args>
struct LuaListener {
  engine::ObjectRef function;
  void operator()(Args... args) const {
    lua_State* L = InvokingState();
    TopGuard guard(L);
    // Room for the function, its arguments and one spare slot: a listener of two arguments asks
    // for 4.
    EnsureStack(L, static_cast<int>(sizeof...(Args)) + 2);
    PushObject(L, function);
    (Cross<Args>::Push(L, args), ...);
    // The protected call keeps a Lua error from jumping over the event's C++ frames; it goes on as
    // an exception instead.
    if (lua_pcall(L, static_cast<int>(sizeof...(Args)), 0, 0) != LUA_OK)
      throw engine::Error("a listener failed: " + ErrorText(L, -1));
  }
};

template <class C>
struct Methods;

template <class... Args>
struct Methods<engine::EngineEvent<Args...>> {
  using C = engine::EngineEvent<Args...>;
  static int Add(lua_State* L) {
    // ReadObject accepts any value, so without this test a wrong listener would come to light only
    // when the event is invoked.
    if (lua_type(L, 2) != LUA_TFUNCTION) Fail(At::Arg(2), "a function", L, 2);
    auto id = Self<C>(L)->AddListener(LuaListener<Args...>{ReadObject(L, 2)});
    lua_pushinteger(L, static_cast<lua_Integer>(id));
    return 1;
  }
  static int Remove(lua_State* L) {
    auto id = Cross<std::int64_t>::Read(L, 2, At::Arg(2));
    lua_pushboolean(L, Self<C>(L)->RemoveListener(static_cast<typename C::ListenerId>(id)));
    return 1;
  }
  static int Count(lua_State* L) {
    lua_pushinteger(L, Self<C>(L)->ListenerCount());
    return 1;
  }
  static int Invoke(lua_State* L) {
    // A copy of the pointer, so the event survives a listener that drops the last other reference
    // to it.
    std::shared_ptr<C> event = Self<C>(L);
    auto args = [&]<std::size_t... I>(std::index_sequence<I...>) {
      // All arguments are read before a listener runs. The braces fix the order from left to
      // right, so the first bad argument is the one reported; argument 0 of the event sits at
      // stack index 2, after the event itself.
      return std::tuple<Args...>{Cross<Args>::Read(L, static_cast<int>(I) + 2, At::Arg(static_cast<int>(I) + 2))...};
    }(std::index_sequence_for<Args...>{});
    // Remembered because a listener may invoke another event, perhaps from another coroutine; the
    // outer event's remaining listeners then need their own thread back.
    lua_State* outer = InvokingState();
    InvokingState() = L;
    struct Restore {
      lua_State* outer;
      // A destructor, so the thread is restored when a listener throws too.
      ~Restore() { InvokingState() = outer; }
    } restore{outer};
    std::apply([&](auto&... a) { event->Invoke(a...); }, args);
    return 0;
  }
  static void Register(lua_State* L) {
    // __len is listed with the methods; PushShared copies it into the metatable, where Lua looks
    // for it.
    static const luaL_Reg methods[] = {{"add", &Guarded<&Add>}, {"remove", &Guarded<&Remove>}, {"count", &Guarded<&Count>},
                                       {"invoke", &Guarded<&Invoke>}, {"__len", &Guarded<&Count>}, {nullptr, nullptr}};
    luaL_setfuncs(L, methods, 0);
  }
};

// The element and collection methods, as far as the container has them.
template <class C>
struct Methods {
  using T = ElementOf<C>;

  static int Count(lua_State* L) {
    lua_pushinteger(L, Self<C>(L)->Count());
    return 1;
  }
  static int Get(lua_State* L) {
    const C& c = *Self<C>(L);
    if constexpr (kIsDictionary<C>) {
      using K = decltype(T::Key);
      using V = decltype(T::Value);
      Cross<V>::Push(L, c.Get(Cross<K>::Read(L, 2, At::Arg(2))));
    } else {
      // Indices start at 0 here, unlike the tables that totable() makes.
      Cross<T>::Push(L, c[Cross<std::int32_t>::Read(L, 2, At::Arg(2))]);
    }
    return 1;
  }
  static int Set(lua_State* L) {
    C& c = *Self<C>(L);
    if constexpr (kIsDictionary<C>) {
      using K = decltype(T::Key);
      using V = decltype(T::Value);
      c.Set(Cross<K>::Read(L, 2, At::Arg(2)), Cross<V>::Read(L, 3, At::Arg(3)));
    } else if constexpr (requires(C& x) { x.Set(0, std::declval<T>()); }) {
      // Preferred where the container has a Set of its own; the branch below assigns through
      // operator[].
      c.Set(Cross<std::int32_t>::Read(L, 2, At::Arg(2)), Cross<T>::Read(L, 3, At::Arg(3)));
    } else {
      auto index = Cross<std::int32_t>::Read(L, 2, At::Arg(2));
      // Index and value are both read before the element is touched, so a value of the wrong type
      // leaves the container unchanged.
      auto value = Cross<T>::Read(L, 3, At::Arg(3));
      c[index] = std::move(value);
    }
    return 0;
  }
  static int Add(lua_State* L) {
    C& c = *Self<C>(L);
    if constexpr (kIsDictionary<C>) {
      using K = decltype(T::Key);
      using V = decltype(T::Value);
      c.Add(Cross<K>::Read(L, 2, At::Arg(2)), Cross<V>::Read(L, 3, At::Arg(3)));
      return 0;
    } else if constexpr (requires(C& x) { x.AddLast(std::declval<T>()); }) {
      // Tested before Add, so a container with AddLast appends at its end and returns nothing to
      // Lua.
      c.AddLast(Cross<T>::Read(L, 2, At::Arg(2)));
      return 0;
    } else if constexpr (std::is_same_v<decltype(c.Add(std::declval<T>())), bool>) {
      // An Add that returns bool passes its answer on, which is how a hash set reports whether the
      // element was new.
      lua_pushboolean(L, c.Add(Cross<T>::Read(L, 2, At::Arg(2))));
      return 1;
    } else {
      c.Add(Cross<T>::Read(L, 2, At::Arg(2)));
      return 0;
    }
  }
  static int Contains(lua_State* L) {
    const C& c = *Self<C>(L);
    if constexpr (kIsDictionary<C>)
      lua_pushboolean(L, c.ContainsKey(Cross<decltype(T::Key)>::Read(L, 2, At::Arg(2))));
    else
      lua_pushboolean(L, c.Contains(Cross<T>::Read(L, 2, At::Arg(2))));
    return 1;
  }
  static int Remove(lua_State* L) {
    C& c = *Self<C>(L);
    if constexpr (kIsDictionary<C>)
      lua_pushboolean(L, c.Remove(Cross<decltype(T::Key)>::Read(L, 2, At::Arg(2))));
    else
      lua_pushboolean(L, c.Remove(Cross<T>::Read(L, 2, At::Arg(2))));
    return 1;
  }
  static int ToTable(lua_State* L) {
    const C& c = *Self<C>(L);
    // Covers the table, a key and a value, with one slot to spare.
    EnsureStack(L, 4);
    // A size hint for the array part; a dictionary's keys are of unknown shape, so it gives none.
    lua_createtable(L, kIsDictionary<C> ? 0 : static_cast<int>(c.size()), 0);
    lua_Integer i = 0;
    for (const auto& item : c) {
      if constexpr (kIsDictionary<C>) {
        // Checked before the push, as lua_rawset would raise a Lua error on such a key.
        CheckTableKey(item.Key);
        Cross<decltype(T::Key)>::Push(L, item.Key);
        Cross<decltype(T::Value)>::Push(L, item.Value);
        lua_rawset(L, -3);
      } else {
        Cross<T>::Push(L, item);
        // Positions start at 1, so get(0) is t[1]. An element that crosses as nil still takes its
        // position and leaves a hole.
        lua_rawseti(L, -2, ++i);
      }
    }
    return 1;
  }
  static int Key(lua_State* L) {
    Cross<std::remove_cvref_t<decltype(Self<C>(L)->Key())>>::Push(L, Self<C>(L)->Key());
    return 1;
  }
  static int Item(lua_State* L) {
    const auto& items = Self<C>(L)->Items();
    using Items = std::remove_cvref_t<decltype(items)>;
    constexpr auto size = static_cast<std::int32_t>(std::tuple_size_v<Items>);
    auto n = Cross<std::int32_t>::Read(L, 2, At::Arg(2));
    // The range is checked first because no branch of the fold below would push anything for an n
    // outside it.
    if (n < 1 || n > size)
      throw engine::IndexError("item " + std::to_string(n) + " of a tuple of " + std::to_string(size));
    // Turns the run-time n into a compile-time index by trying each I: for n = 2 only std::get<1>
    // is pushed.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((n == static_cast<std::int32_t>(I) + 1 ? Cross<std::tuple_element_t<I, Items>>::Push(L, std::get<I>(items))
                                              : void()),
       ...);
    }(std::make_index_sequence<size>{});
    return 1;
  }

  // Offers just the methods the container supports. Naming a method here is also what instantiates
  // its body, so each test must match what that body calls; a looser test would break the build
  // for some container.
  static void Register(lua_State* L) {
    std::vector<luaL_Reg> methods;
    constexpr bool keyed = kIsDictionary<C>;
    if constexpr (requires(const C& c) { c.Count(); }) {
      methods.push_back({"count", &Guarded<&Count>});
      methods.push_back({"__len", &Guarded<&Count>});
    }
    if constexpr (!std::is_void_v<T>) {
      // Dictionaries pass by being keyed, as their Get takes a key and not a position.
      if constexpr (keyed || requires(const C& c) { c[0]; }) methods.push_back({"get", &Guarded<&Get>});
      if constexpr (keyed || requires(C& c) { c.Set(0, std::declval<T>()); } ||
                    requires(C& c) { c[0] = std::declval<T>(); })
        methods.push_back({"set", &Guarded<&Set>});
      if constexpr (keyed || requires(C& c) { c.Add(std::declval<T>()); } ||
                    requires(C& c) { c.AddLast(std::declval<T>()); })
        methods.push_back({"add", &Guarded<&Add>});
      // Registered under the name containsKey for a dictionary, although one body serves both.
      if constexpr (keyed || requires(const C& c) { c.Contains(std::declval<T>()); })
        methods.push_back({keyed ? "containsKey" : "contains", &Guarded<&Contains>});
      if constexpr (keyed || requires(C& c) { c.Remove(std::declval<T>()); })
        methods.push_back({"remove", &Guarded<&Remove>});
      methods.push_back({"totable", &Guarded<&ToTable>});
    }
    if constexpr (requires(const C& c) { c.Key(); }) methods.push_back({"key", &Guarded<&Key>});
    if constexpr (requires(const C& c) { std::tuple_size<std::remove_cvref_t<decltype(c.Items())>>::value; })
      methods.push_back({"item", &Guarded<&Item>});
    methods.push_back({nullptr, nullptr});
    // luaL_setfuncs copies names and functions into the table, so the vector may go out of scope
    // afterwards.
    luaL_setfuncs(L, methods.data(), 0);
  }
};

template <class C>
int SharedGc(lua_State* L) {
  // Gives up this userdata's share; the container itself goes with its last owner.
  SharedAt<C>(L, 1).~shared_ptr<C>();
  return 0;
}

// Each push creates a new userdata, so equality compares the containers behind them.
template <class C>
int SharedEq(lua_State* L) {
  auto* other = TestShared<C>(L, 2);
  lua_pushboolean(L, other && other->get() == SharedAt<C>(L, 1).get());
  return 1;
}

template <class C>
int SharedToString(lua_State* L) {
  lua_pushfstring(L, "%s: %p", MetaName<C>() + 7, static_cast<const void*>(SharedAt<C>(L, 1).get()));
  return 1;
}

// Wraps the pointer in a userdata and, the first time a state sees the type, builds its metatable.
// Later pushes reuse that metatable, found by name.
template <class C>
void PushShared(lua_State* L, std::shared_ptr<C> container) {
  (void)SharedRegistration<C>::done;
  if (!container) return lua_pushnil(L);
  new (lua_newuserdatauv(L, sizeof(std::shared_ptr<C>), 0)) std::shared_ptr<C>(std::move(container));
  if (luaL_newmetatable(L, MetaName<C>())) {
    lua_pushcfunction(L, &SharedGc<C>);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &SharedEq<C>);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &SharedToString<C>);
    lua_setfield(L, -2, "__tostring");
    SetCommonFields(L, &BoxShared<C>, MetaName<C>() + 7);
    if constexpr (!std::is_void_v<ElementOf<C>>) {
      // Static because the metatable holds just its address, which must stay valid for as long as
      // any state may read it.
      static const SourceInfo info{typeid(ElementOf<C>), &FillSource<C>};
      lua_pushlightuserdata(L, const_cast<SourceInfo*>(&info));
      lua_setfield(L, -2, kSourceField);
    }
    lua_newtable(L);
    Methods<C>::Register(L);
    // The stack is userdata, metatable, methods, __len, so -3 is the metatable. A type without
    // Count() stores nil there, which leaves the field unset.
    lua_getfield(L, -1, "__len");
    lua_setfield(L, -3, "__len");
    lua_setfield(L, -2, "__index");
  }
  // Set last, when __gc is in place, so that Lua marks the userdata for finalisation.
  lua_setmetatable(L, -2);
}

// Fills a new container from a Lua table: the array part in order for
// lists, sets and sequences; every key and value for dictionaries.
template <class C>
void Fill(lua_State* L, int index, C& container) {
  using T = ElementOf<C>;
  const At at = At::Arg(index);
  if constexpr (kIsDictionary<C>) {
    using K = decltype(T::Key);
    using V = decltype(T::Value);
    TopGuard guard(L);
    lua_pushnil(L);
    // index must be an absolute position of a table: the key and value pushed by the loop would
    // shift a relative one.
    while (lua_next(L, index)) {
      K key = Cross<K>::Read(L, -2, at.KeyOf());
      container.Add(std::move(key), Cross<V>::Read(L, -1, at.Elem(0)));
      // Drops the value and leaves the key, from which lua_next continues.
      lua_pop(L, 1);
    }
  } else if constexpr (std::is_void_v<T> || kIsGrouping<C>) {
    // Events, tuples and groupings cannot be filled from outside.
    Fail(at, "no contents", L, index);
  } else {
    Source<T> source;
    // Takes more than a table: another container with the same element type works as well.
    ReadSource(L, index, at, source);
    if constexpr (requires(C& c) { c.AddLast(std::declval<T>()); }) {
      for (const T& item : source.span) container.AddLast(item);
    } else if constexpr (requires(C& c) { c.Add(std::declval<T>()); }) {
      for (const T& item : source.span) container.Add(item);
    } else {
      // A container that offers neither method is replaced whole by one built from the elements.
      container = C(std::vector<T>(source.span.begin(), source.span.end()));
    }
  }
}

}  // namespace roster::lua
