// The Lua binding of every manifest row, by row type: how to push the row's
// compiled form as a Lua function. The rows are those the registry was built
// from (roster/Manifest.h), one holder at a time; each holder's bindings are
// compiled in a unit of their own. Main thread of the interpreter only.
#pragma once

#include <cstddef>
#include <lua.hpp>
#include <typeindex>
#include <unordered_map>

#include "roster/Registry.h"

namespace roster::lua {

using PushForm = void (*)(lua_State*, const Entry*);
using BindingMap = std::unordered_map<std::type_index, PushForm>;

// How many holders Manifest::Holders lists (checked where the bindings are made).
inline constexpr std::size_t kHolderCount = 10;

// Adds the bindings of the rows of the holder at that position of Manifest::Holders.
template <std::size_t Holder>
void AddBindings(BindingMap& out);

}  // namespace roster::lua
