/*
 * Keeps one Lua state with a reduced set of libraries and runs game chunks in it. State builds it
 * on first need, LoadAssembly compiles and calls chunks on it, and ResetForTests closes it.
 * Registered openers live in a separate map that NewGameState copies into a new state, so they
 * survive a reset. LuaStackGuard doesn't use the shared pointer; it checks the stack of the state
 * it is given.
 */
#include "engine/script/Interpreter.h"

#include <cassert>
#include <exception>
#include <map>

#include "engine/base/Log.h"
#include "engine/base/errors.h"

namespace engine {
namespace {

lua_State* state = nullptr;

// Built on the first call, so a registration made during another source file's static
// initialisation still finds a constructed map.
std::map<std::string, lua_CFunction>& Modules() {
  static std::map<std::string, lua_CFunction> modules;
  return modules;
}

// Message handler: the error as text with a traceback.
int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) {
    // An error value that is neither string nor number is described by its __tostring metamethod,
    // or by its type if that gives no string.
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
      message = lua_tostring(L, -1);
    else
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler itself out of the traceback.
  luaL_traceback(L, L, message, 1);
  return 1;
}

// `load` with the mode forced to text; the original is upvalue 1.
int TextOnlyLoad(lua_State* L) {
  int args = lua_gettop(L);
  // Four fixed slots mark where the results begin: a successful load(s) ends with top 5 and
  // returns 1 value, a failed one with top 6 and returns nil and the message.
  lua_settop(L, 4);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushliteral(L, "t");
  // The original tells an absent environment from an explicit nil.
  int passed = 3;
  if (args >= 4) {
    lua_pushvalue(L, 4);
    passed = 4;
  }
  lua_call(L, passed, LUA_MULTRET);
  return lua_gettop(L) - 4;
}

void Open(lua_State* L, const char* name, lua_CFunction opener) {
  luaL_requiref(L, name, opener, 1);
  lua_pop(L, 1);
}

void SetField(lua_State* L, int table, const char* key) {  // pops the value
  lua_setfield(L, table, key);
}

void Preload(lua_State* L, const std::string& name, lua_CFunction opener) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, opener);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 1);
}

lua_State* NewGameState() {
  lua_State* L = luaL_newstate();
  if (!L) throw Error("cannot create the interpreter state: out of memory");
  Open(L, LUA_GNAME, luaopen_base);
  Open(L, LUA_LOADLIBNAME, luaopen_package);
  Open(L, LUA_COLIBNAME, luaopen_coroutine);
  Open(L, LUA_TABLIBNAME, luaopen_table);
  Open(L, LUA_STRLIBNAME, luaopen_string);
  Open(L, LUA_MATHLIBNAME, luaopen_math);
  Open(L, LUA_UTF8LIBNAME, luaopen_utf8);

  // Base: nothing that reads files, and load only for text.
  lua_pushnil(L);
  lua_setglobal(L, "dofile");
  lua_pushnil(L);
  lua_setglobal(L, "loadfile");
  lua_getglobal(L, "load");
  lua_pushcclosure(L, TextOnlyLoad, 1);
  lua_setglobal(L, "load");

  // os: only the clock and calendar functions, no process or file access.
  luaopen_os(L);
  int full = lua_gettop(L);
  lua_createtable(L, 0, 4);
  int kept = lua_gettop(L);
  for (const char* name : {"clock", "date", "difftime", "time"}) {
    lua_getfield(L, full, name);
    SetField(L, kept, name);
  }
  lua_pushvalue(L, kept);
  lua_setglobal(L, LUA_OSLIBNAME);
  // require looks in this table first; without the entry, require("os") would not find the reduced
  // table.
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_pushvalue(L, kept);
  lua_setfield(L, -2, LUA_OSLIBNAME);
  lua_settop(L, full - 1);

  // package: require searches package.preload only; no native libraries.
  lua_getglobal(L, LUA_LOADLIBNAME);
  int package = lua_gettop(L);
  lua_getfield(L, package, "searchers");
  lua_createtable(L, 1, 0);
  lua_rawgeti(L, -2, 1);  // the preload searcher comes first
  lua_rawseti(L, -2, 1);
  SetField(L, package, "searchers");
  lua_pop(L, 1);
  for (const char* name : {"loadlib", "searchpath"}) {
    lua_pushnil(L);
    SetField(L, package, name);
  }
  for (const char* name : {"path", "cpath"}) {
    lua_pushliteral(L, "");
    SetField(L, package, name);
  }
  lua_pop(L, 1);

  for (const auto& [name, opener] : Modules()) Preload(L, name, opener);
  return L;
}

}  // namespace

lua_State* Interpreter::State() {
  if (!state) state = NewGameState();
  return state;
}

void Interpreter::LoadAssembly(std::span<const std::uint8_t> bytes, const std::string& chunkName) {
  lua_State* L = State();
  int base = lua_gettop(L);
  auto failure = [&](const std::string& what) {
    // Copy the text before cutting the stack back: Lua owns the string and may collect it once it
    // is popped.
    std::string message = what + ": " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    lua_settop(L, base);
    return Error(message);
  };
  lua_pushcfunction(L, Traceback);
  // The @ marks a file name, so Lua's messages show the name itself rather than a [string "..."]
  // form.
  std::string name = "@" + chunkName;
  int status = luaL_loadbufferx(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                name.c_str(), "t");
  if (status != LUA_OK) throw failure("cannot load game assembly " + chunkName);
  // base + 1 is the slot of Traceback, which therefore has to be pushed before the chunk. Values
  // the chunk returns are dropped.
  status = lua_pcall(L, 0, 0, base + 1);
  if (status != LUA_OK) throw failure("game assembly " + chunkName + " failed");
  lua_settop(L, base);
}

void Interpreter::RegisterModule(const std::string& name, lua_CFunction opener) {
  Modules()[name] = opener;
  // A live state took its copy of the map when it was made, so it needs the entry added directly.
  if (state) Preload(state, name, opener);
}

void Interpreter::ResetForTests() {
  // Closing runs the remaining __gc finalizers; lua_State pointers obtained earlier are invalid
  // afterwards.
  if (state) lua_close(state);
  state = nullptr;
}

// With 2 values on the stack and results = 1, the expected top is 3. The exception count is kept
// so that a guard made during unwinding still checks, and only a newer exception silences it.
LuaStackGuard::LuaStackGuard(lua_State* state, const char* where, int results)
    : state_(state), where_(where), expectedTop_(lua_gettop(state) + results),
      exceptions_(std::uncaught_exceptions()) {}

LuaStackGuard::~LuaStackGuard() {
  // While an exception unwinds, the bridge is already failing; its catch cleans up.
  if (std::uncaught_exceptions() > exceptions_) return;
  int top = lua_gettop(state_);
  if (top == expectedTop_) return;
  Log::Error(std::string("Lua stack unbalanced in ") + where_ + ": expected " +
             std::to_string(expectedTop_) + " values, found " + std::to_string(top));
  assert(top == expectedTop_ && "Lua stack unbalanced");
}

}  // namespace engine
