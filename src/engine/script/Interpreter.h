// The interpreter for game assemblies: one Lua 5.4 state for the game.
//
// Game assemblies are loaded from bytes as text chunks only; precompiled
// bytecode is refused (it can take the interpreter apart), also through the
// game's own `load`, which is restricted to text. The state opens the base,
// package, coroutine, table, string, math and utf8 libraries, and of os only
// clock, date, difftime and time. Left out: io, debug, the rest of os, the
// base functions that read files (dofile, loadfile), and every way of loading
// a native library: require finds only the modules registered here
// (package.preload) and those the game defines itself.
//
// The state is created on first use and lives until the process ends.
// Main thread only; Lua is not re-entrant across threads.
#pragma once

#include <cstdint>
#include <lua.hpp>
#include <span>
#include <string>

namespace engine {

class Interpreter {
 public:
  Interpreter() = delete;

  // The game state (created on first use). Owned by the interpreter.
  static lua_State* State();

  // Compiles bytes as a text chunk named chunkName and runs it. Throws
  // engine::Error naming the chunk with Lua's message (and, for a run-time
  // error, a traceback) when the chunk is refused, does not compile or fails
  // while running; what it did before the failure stays done.
  static void LoadAssembly(std::span<const std::uint8_t> bytes, const std::string& chunkName);

  // Makes require(name) call opener once (as a Lua loader: it receives the
  // name and returns the module's value) and return its result. A second
  // registration of a name replaces the first for states made afterwards and
  // for the current state if the module has not been required yet. The
  // registration outlives ResetForTests, like code linked into the host.
  static void RegisterModule(const std::string& name, lua_CFunction opener);

  // Closes the state; the next use starts a fresh one, with the registered
  // modules. Tests only.
  static void ResetForTests();
};

// Checks, when it goes out of scope, that the Lua stack holds exactly
// `results` more values than when it was made. Bridge functions make one
// first thing; a mismatch is logged at error level and, in builds with
// assertions, aborts. Raise Lua errors (lua_error, luaL_error) only after the
// guard's scope has ended: they jump past C++ destructors.
class LuaStackGuard {
 public:
  LuaStackGuard(lua_State* state, const char* where, int results = 0);
  ~LuaStackGuard();
  LuaStackGuard(const LuaStackGuard&) = delete;
  LuaStackGuard& operator=(const LuaStackGuard&) = delete;

 private:
  lua_State* state_;
  const char* where_;
  int expectedTop_;
  int exceptions_;
};

}  // namespace engine
