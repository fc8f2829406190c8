// Helpers for C functions that expose host code to Lua game code.
//
// A Lua error (lua_error, luaL_error) is a longjmp: it skips the destructors
// of every C++ object alive in the call. So bridge bodies never raise one:
// they throw C++ exceptions (the Check* helpers below do), and Bridge turns an
// exception into a Lua error only after the body's objects are gone. Bridge
// also checks that the body left exactly the values it returns on the stack.
//
// Userdata made by PushShared hold a std::shared_ptr<T>; the Lua value shares
// ownership and releases it when collected (GcShared as __gc, set by NewType).
// Main thread only, like the interpreter.
#pragma once

#include <cassert>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "engine/base/Log.h"
#include "engine/base/errors.h"

namespace engine::lua {

// Runs body; a C++ exception becomes a Lua error "where: message", raised
// after every C++ object of the call is gone.
inline int Bridge(lua_State* L, const char* where, int (*body)(lua_State*)) {
  {
    std::string message;
    try {
      int base = lua_gettop(L);
      int results = body(L);
      if (lua_gettop(L) - results != base) {
        Log::Error(std::string("Lua stack unbalanced in ") + where + ": " + std::to_string(results) +
                   " results returned, stack grew by " + std::to_string(lua_gettop(L) - base));
        assert(false && "Lua stack unbalanced");
      }
      return results;
    } catch (const std::exception& e) {
      message = std::string(where) + ": " + e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
  }
  return lua_error(L);
}

inline std::string ArgumentText(int index) { return "bad argument #" + std::to_string(index) + ": "; }

// Argument checks that throw engine::ArgumentError instead of raising.
inline std::string_view CheckString(lua_State* L, int index) {
  if (!lua_isstring(L, index))
    throw ArgumentError(ArgumentText(index) + "a string expected, got " + luaL_typename(L, index));
  std::size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return {s, len};
}

inline lua_Integer CheckInteger(lua_State* L, int index) {
  int isInteger = 0;
  lua_Integer value = lua_tointegerx(L, index, &isInteger);
  if (!isInteger)
    throw ArgumentError(ArgumentText(index) + "an integer expected, got " + luaL_typename(L, index));
  return value;
}

inline std::optional<std::string> OptString(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return std::nullopt;
  return std::string(CheckString(L, index));
}

inline void Push(lua_State* L, const std::optional<std::string>& s) {
  if (s)
    lua_pushlstring(L, s->data(), s->size());
  else
    lua_pushnil(L);
}
inline void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
inline void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
inline void Push(lua_State* L, bool b) { lua_pushboolean(L, b); }
inline void Push(lua_State* L, std::int32_t n) { lua_pushinteger(L, n); }

inline void PushList(lua_State* L, const std::vector<std::string>& list) {
  lua_createtable(L, static_cast<int>(list.size()), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Push(L, list[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

// A Lua array of texts; anything else is an ArgumentError.
inline std::vector<std::string> ReadList(lua_State* L, int index) {
  if (!lua_istable(L, index)) throw ArgumentError(ArgumentText(index) + "a list of names expected");
  std::vector<std::string> out;
  auto n = static_cast<lua_Integer>(lua_rawlen(L, index));
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    bool isText = lua_type(L, -1) == LUA_TSTRING;
    if (isText) {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      out.emplace_back(s, len);
    }
    lua_pop(L, 1);
    if (!isText) throw ArgumentError(ArgumentText(index) + "the list holds a non-name");
  }
  return out;
}

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> value, const char* type) {
  void* memory = lua_newuserdatauv(L, sizeof(std::shared_ptr<T>), 0);
  new (memory) std::shared_ptr<T>(std::move(value));
  luaL_setmetatable(L, type);
}

template <class T>
T& CheckShared(lua_State* L, int index, const char* type) {
  auto* holder = static_cast<std::shared_ptr<T>*>(luaL_testudata(L, index, type));
  if (!holder) throw ArgumentError(ArgumentText(index) + type + " expected");
  if (!*holder) throw NullReferenceError(std::string(type) + " is released");
  return **holder;
}

template <class T>
int GcShared(lua_State* L) {
  auto* holder = static_cast<std::shared_ptr<T>*>(lua_touserdata(L, 1));
  holder->~shared_ptr<T>();
  return 0;
}

// Sets t[field] = a new table of functions, t at the top of the stack.
inline void NewTable(lua_State* L, const luaL_Reg* functions, const char* field) {
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  lua_setfield(L, -2, field);
}

// Registers the metatable of a shared_ptr<T> userdata type with its methods.
template <class T>
void NewType(lua_State* L, const char* type, const luaL_Reg* methods) {
  luaL_newmetatable(L, type);
  lua_newtable(L);
  luaL_setfuncs(L, methods, 0);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &GcShared<T>);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
}

}  // namespace engine::lua
