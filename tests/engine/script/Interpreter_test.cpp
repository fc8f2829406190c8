/*
 * Runs small Lua chunks through the one shared interpreter and checks what they leave behind:
 * globals, the stack height, or the text of the thrown error. Load lets an engine::Error escape to
 * the test, while LoadError turns it into a string to compare. The fixture resets the interpreter
 * before and after each test, so a test starts from a new state, and the chunks within a test
 * share that state until it resets. The later tests cover the library set, modules registered from
 * C++ and the guard that checks stack balance.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/script/Interpreter.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"

using engine::Interpreter;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void Load(std::string_view code, const std::string& name = "chunk") {
  Interpreter::LoadAssembly(Bytes(code), name);
}

// An exception of another type escapes and fails the test. "(no error)" matches none of the
// expected messages, so an unexpected success shows up in the comparison.
std::string LoadError(std::span<const std::uint8_t> bytes, const std::string& name) {
  try {
    Interpreter::LoadAssembly(bytes, name);
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Precompiled bytecode, made by a plain state of its own.
std::string Bytecode() {
  // string.dump compiles the function without calling it, so hacked can be set only where the
  // bytecode is loaded and run.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, "return string.dump(function() hacked = true end)");
  std::size_t size = 0;
  // Bytecode holds zero bytes, so the copy needs the explicit size, and it must be made before
  // lua_close frees the Lua string.
  const char* data = lua_tolstring(L, -1, &size);
  std::string out(data, size);
  lua_close(L);
  return out;
}

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { Interpreter::ResetForTests(); }
  void TearDown() override { Interpreter::ResetForTests(); }

  // Fetched at each call, since a pointer kept across ResetForTests could belong to the state
  // before it.
  lua_State* L() { return Interpreter::State(); }
  // Pops what it pushed, so checks of the stack height still hold afterwards. A missing global
  // reads as 0, which is why the expected values are not 0.
  lua_Integer GlobalInteger(const char* name) {
    lua_getglobal(L(), name);
    lua_Integer v = lua_tointeger(L(), -1);
    lua_pop(L(), 1);
    return v;
  }
};

TEST_F(InterpreterTest, RunsTextChunkInTheOneGameState) {
  Load("answer = 6 * 7", "QVGameBase.dll.bytes");
  // Reads the global of the first chunk, 42 + 1 = 43; with a state per chunk this would be
  // arithmetic on nil and throw.
  Load("answer = answer + 1", "QVEcsBase.dll.bytes");
  EXPECT_EQ(GlobalInteger("answer"), 43);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(InterpreterTest, RefusedOrFailingChunksThrowWithTheChunkName) {
  const std::string bytecode = Bytecode();
  struct Case {
    const char* label;
    std::string code;
    std::string message;  // the whole message, or its start when it has a traceback
    bool traceback;
  };
  // error sits on the second line so that ":2:" proves the chunk's line numbers reach the message.
  // A table as error object has no text, so the message names its type instead.
  const Case cases[] = {
      {"bytecode", bytecode,
       "cannot load game assembly QVGameBase.dll.bytes: attempt to load a binary chunk (mode is 't')",
       false},
      {"syntax", "x = = 1",
       "cannot load game assembly QVGameBase.dll.bytes: QVGameBase.dll.bytes:1: unexpected "
       "symbol near '='",
       false},
      {"run time", "local a = 1\nerror('kaboom')",
       "game assembly QVGameBase.dll.bytes failed: QVGameBase.dll.bytes:2: kaboom\nstack traceback:",
       true},
      {"error object", "error({})",
       "game assembly QVGameBase.dll.bytes failed: (error object is a table value)\nstack traceback:",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string message = LoadError(Bytes(c.code), "QVGameBase.dll.bytes");
    if (c.traceback)
      EXPECT_TRUE(message.starts_with(c.message)) << message;
    else
      EXPECT_EQ(message, c.message);
    // The cases share one state, so a value left by a failed load would pile up from case to case.
    EXPECT_EQ(lua_gettop(L()), 0);
  }
  // Still nil: the bytecode was refused before any of it ran.
  lua_getglobal(L(), "hacked");
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
}

// Nothing is rolled back: the first line's assignment outlives the error on the second.
TEST_F(InterpreterTest, WhatRanBeforeAFailureStays) {
  EXPECT_THROW(Load("done = 1\nerror('late')"), engine::Error);
  EXPECT_EQ(GlobalInteger("done"), 1);
}

// Lua's own load refuses bytecode too, with nil and a message instead of an error. Text is
// accepted even under mode "b". A given environment is used, and leaving it out must keep the
// globals, or g() would return nil.
TEST_F(InterpreterTest, GameLoadAcceptsTextOnly) {
  Load(R"(
    local f, err = load(string.dump(function() end))
    assert(f == nil and err:find("binary chunk"), "bytecode loaded")
    assert(load("return 5", "c", "b")() == 5)
    assert(load("return x", "c", "t", {x = 3})() == 3)
    local g = load("return print")
    assert(g() == print, "default environment lost")
  )");
}

// Removed libraries are tried both as globals and through require, since either way would bring
// them back.
TEST_F(InterpreterTest, OffersOnlyTheGameLibraries) {
  const char* checks[] = {
      "io == nil", "debug == nil", "dofile == nil", "loadfile == nil",
      "os.execute == nil and os.exit == nil and os.getenv == nil and os.remove == nil",
      "os.rename == nil and os.tmpname == nil and os.setlocale == nil",
      "type(os.time) == 'function' and type(os.clock) == 'function'",
      "package.loaded.os == os", "package.loadlib == nil", "#package.searchers == 1",
      "package.path == '' and package.cpath == ''", "not pcall(require, 'io')",
      "not pcall(require, 'debug')",
      "string.format('%d', 3) == '3' and table.concat({1, 2}) == '12' and math.pi > 3",
      "utf8.char(228) == '\\xC3\\xA4' and coroutine.wrap(function() return 1 end)() == 1"};
  for (const char* check : checks) {
    SCOPED_TRACE(check);
    EXPECT_NO_THROW(Load(std::string("assert(") + check + ")"));
  }
}

// Counts at namespace scope because a lua_CFunction is a plain function pointer and cannot capture
// a local.
int openerCalls = 0;
int OpenHost(lua_State* L) {
  ++openerCalls;
  lua_createtable(L, 0, 1);
  lua_pushinteger(L, 42);
  lua_setfield(L, -2, "answer");
  return 1;
}
int OpenLate(lua_State* L) {
  lua_pushliteral(L, "late");
  return 1;
}

// require keeps a module's result per state, so two requires in one chunk call the opener once.
// The reset brings a new state without that result, and the count goes to 2.
TEST_F(InterpreterTest, RegisteredModulesAreRequiredByName) {
  openerCalls = 0;
  Interpreter::RegisterModule("hostmodule", OpenHost);  // before the state exists
  Load("local h = require('hostmodule')\nassert(h.answer == 42)\nassert(require('hostmodule') == h)");
  EXPECT_EQ(openerCalls, 1);

  Interpreter::RegisterModule("latemodule", OpenLate);  // after
  Load("assert(require('latemodule') == 'late')");

  // Registrations outlive a reset, like linked-in code.
  Interpreter::ResetForTests();
  Load("assert(require('hostmodule').answer == 42)");
  EXPECT_EQ(openerCalls, 2);

  std::string message = LoadError(Bytes("require('nothing')"), "r");
  EXPECT_TRUE(message.starts_with("game assembly r failed: r:1: module 'nothing' not found:"))
      << message;
}

// The first guard announces one value and gets it. The second announces none and leaves one, but
// its scope ends by an exception, which must not be reported on top of the error itself.
TEST_F(InterpreterTest, StackGuardPassesBalancedBridges) {
  engine::CapturingLogSink log;
  {
    engine::LuaStackGuard guard(L(), "pushes one", 1);
    lua_pushinteger(L(), 1);
  }
  try {
    engine::LuaStackGuard guard(L(), "throws");
    lua_pushinteger(L(), 2);
    throw engine::Error("bridge failed");
  } catch (const engine::Error&) {
  }
  lua_settop(L(), 0);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(InterpreterTest, StackGuardReportsUnbalancedBridge) {
  auto unbalanced = [this] {
    engine::LuaStackGuard guard(L(), "bridge", 1);
    lua_pushinteger(L(), 1);
    lua_pushinteger(L(), 2);
  };
#ifdef NDEBUG
  // With NDEBUG the imbalance is logged as an error and the program goes on; without it the
  // process dies.
  engine::CapturingLogSink log;
  unbalanced();
  EXPECT_EQ(log.Lines(engine::LogLevel::Error),
            std::vector<std::string>{"Lua stack unbalanced in bridge: expected 1 values, found 2"});
#else
  // The statement runs in a child process and is matched against its stderr, so the sink that
  // prints the log there is added inside it.
  EXPECT_DEATH(
      {
        engine::Log::AddSink([](engine::LogLevel, std::string_view text) {
          fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        });
        unbalanced();
      },
      "Lua stack unbalanced in bridge: expected 1 values, found 2");
#endif
}

}  // namespace
