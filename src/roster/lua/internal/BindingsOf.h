// The definition of AddBindings, for the units that compile a holder's bindings.
#pragma once

#include <exception>
#include <tuple>

#include "roster/Manifest.h"
#include "roster/lua/internal/Bindings.h"
#include "roster/lua/internal/Invoke.h"

namespace roster::lua {

// The form's errors name the entry they came from.
template <class R>
int FormBody(lua_State* L) {
  // Puts the entry's text in front of the message, so a failure reads "order-by<object, float64>:
  // ...".
  try {
    return Invoke<R>(L);
  } catch (const std::exception& e) {
    const auto* entry = static_cast<const Entry*>(lua_touserdata(L, lua_upvalueindex(1)));
    throw engine::Error(entry->text + ": " + e.what());
  }
}

template <class R>
void PushFormOf(lua_State* L, const Entry* entry) {
  // A bare pointer is enough as the upvalue, because registry entries live as long as the process.
  lua_pushlightuserdata(L, const_cast<Entry*>(entry));
  lua_pushcclosure(L, &Guarded<&FormBody<R>>, 1);
}

// Drops one holder per step: index 2 of <A, B, C> becomes 1 of <B, C>, then 0 of <C>, which is C.
template <class List, std::size_t I>
struct HolderAt;
template <class H, class... Hs>
struct HolderAt<TypeList<H, Hs...>, 0> {
  using type = H;
};
template <class H, class... Hs, std::size_t I>
struct HolderAt<TypeList<H, Hs...>, I> {
  using type = typename HolderAt<TypeList<Hs...>, I - 1>::type;
};

template <class... Hs>
constexpr std::size_t CountOf(TypeList<Hs...>) {
  return sizeof...(Hs);
}
// Ties the count, written by hand in Bindings.h, to the manifest.
static_assert(CountOf(Manifest::Holders{}) == kHolderCount, "every holder's bindings are made");

template <std::size_t Holder>
void AddBindings(BindingMap& out) {
  using H = typename HolderAt<Manifest::Holders, Holder>::type;
  // emplace keeps the first binding when a row type turns up under several holders.
  ForEachType(typename H::Rows{}, [&]<class R>() { out.emplace(typeid(R), &PushFormOf<R>); });
}

}  // namespace roster::lua
