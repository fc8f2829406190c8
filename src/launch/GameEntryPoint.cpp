#include "launch/GameEntryPoint.h"

#include <cstring>

#include "engine/script/Interpreter.h"
#include "engine/base/errors.h"

namespace {

// Runs inside lua_pcall: finds the function at the dotted path (argument 1)
// and calls it. It holds no C++ object, since a Lua error may jump out of it
// (a metamethod on the way, or the game function itself).
int CallEntry(lua_State* L) {
  const char* path = lua_tostring(L, 1);
  lua_pushglobaltable(L);
  for (const char* part = path;;) {
    const char* dot = std::strchr(part, '.');
    std::size_t length = dot ? static_cast<std::size_t>(dot - part) : std::strlen(part);
    if (!lua_istable(L, -1)) return luaL_error(L, "game entry \"%s\" is not defined by the loaded game code", path);
    lua_pushlstring(L, part, length);
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (!dot) break;
    part = dot + 1;
  }
  if (!lua_isfunction(L, -1)) return luaL_error(L, "game entry \"%s\" is not a function of the loaded game code", path);
  lua_call(L, 0, 0);
  return 0;
}

}  // namespace

void GameEntryPoint::Start() {
  lua_State* L = engine::Interpreter::State();
  std::string failure;
  {
    engine::LuaStackGuard guard(L, "GameEntryPoint::Start");
    lua_pushcfunction(L, CallEntry);
    lua_pushlstring(L, entry.data(), entry.size());
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
      const char* message = lua_tostring(L, -1);
      failure = message ? message : "(error without a message)";
      lua_pop(L, 1);
    }
  }
  if (!failure.empty()) throw engine::Error("game entry \"" + entry + "\" failed: " + failure);
}
