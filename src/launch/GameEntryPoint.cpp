#include "launch/GameEntryPoint.h"

#include "engine/Interpreter.h"
#include "engine/errors.h"
#include "engine/text.h"

void GameEntryPoint::Start() {
  lua_State* L = engine::Interpreter::State();
  std::string failure;
  {
    engine::LuaStackGuard guard(L, "GameEntryPoint::Start");
    auto path = engine::text::Split(entry, '.');
    lua_pushglobaltable(L);
    for (const auto& part : path) {
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw engine::LookupError("game entry \"" + entry + "\" is not defined by the loaded game code");
      }
      lua_getfield(L, -1, part.c_str());
      lua_remove(L, -2);
    }
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      throw engine::LookupError("game entry \"" + entry + "\" is not a function of the loaded game code");
    }
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      failure = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without a message)";
      lua_pop(L, 1);
    }
  }
  if (!failure.empty()) throw engine::Error("game entry \"" + entry + "\" failed: " + failure);
}
