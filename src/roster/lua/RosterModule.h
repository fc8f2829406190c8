// The roster's share of the `host` module: what game code gets as
// host.Roster, to ask for and use the compiled forms the host carries.
//
//   provided(text)        the canonical text, or nil and the reason
//   form(text)            the compiled form as a function; a Lua error naming
//                         the canonical form looked for when it is not provided
//   run(text, ...)        form(text)(...)
//   new(text, ...)        a container of the manifest (contents from a table)
//   TargetID(text), AttenuationAttackHitInfo(index, count), Vector3(x, y, z),
//   Quaternion(x, y, z, w), AnimationClipInfo(name, weight)   value types
//
// See docs/roster.md for the text form and how values cross. Main thread of
// the interpreter only; every failure is a Lua error raised after the C++
// side has cleaned up, and leaves nothing half-made.
#pragma once

#include <lua.hpp>

namespace roster::lua {

// Pushes a new table with the functions above (one result on the stack).
void PushModule(lua_State* L);

}  // namespace roster::lua
