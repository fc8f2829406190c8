// What game code pays for the compiled forms, against the same work written
// in plain Lua in the same run, and what a registry lookup costs:
//   - an order-by with a then-by over entity tables with Lua key selectors
//     (the native form calls each selector once per element and sorts
//     natively; plain Lua computes the keys once too and makes table.sort
//     stable with the position as the last key);
//   - select + where + to-list over int32 elements, each element crossing
//     into a Lua selector and predicate;
//   - a registry lookup by canonical text, and by any text (parsed first).
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "engine/script/Interpreter.h"
#include "roster/Registry.h"
#include "roster/lua/RosterModule.h"

namespace {

constexpr const char kSetup[] = R"(
local R = Roster
local orderBy = R.form("order-by<object(entity), int32>")
local thenBy = R.form("then-by<object(entity), float64>")
local toList = R.form("to-list<object>")
local select = R.form("select<int32, int32>")
local where = R.form("where<int32>")
local toIntList = R.form("to-list<int32>")

local function team(e) return e.team end
local function hp(e) return e.hp end
local function double(x) return x * 2 end
local function third(x) return x % 3 == 0 end

function MakeEntities(n)
  local t, seed = {}, 7
  for i = 1, n do
    seed = (seed * 1103515245 + 12345) % 2147483648
    t[i] = {id = i, team = seed % 16, hp = (seed // 16) % 100 / 4}
  end
  return t, R.new("list<object(entity)>", t)
end

function MakeInts(n)
  local t = {}
  for i = 1, n do t[i] = i end
  return t, R.new("list<int32>", t)
end

function NativeOrder(list) return toList(thenBy(orderBy(list, team), hp)) end

function PlainOrder(src)
  local n, idx, a, b = #src, {}, {}, {}
  for i = 1, n do
    local e = src[i]
    idx[i], a[i], b[i] = i, team(e), hp(e)
  end
  table.sort(idx, function(x, y)
    local ax, ay = a[x], a[y]
    if ax ~= ay then return ax < ay end
    local bx, by = b[x], b[y]
    if bx ~= by then return bx < by end
    return x < y
  end)
  local out = {}
  for i = 1, n do out[i] = src[idx[i]] end
  return out
end

function NativeChain(list) return toIntList(where(select(list, double), third)) end

function PlainChain(src)
  local out, n = {}, 0
  for i = 1, #src do
    local v = double(src[i])
    if third(v) then
      n = n + 1
      out[n] = v
    end
  end
  return out
end
)";

lua_State* Prepared() {
  engine::Interpreter::ResetForTests();
  lua_State* L = engine::Interpreter::State();
  roster::lua::PushModule(L);
  lua_setglobal(L, "Roster");
  if (luaL_dostring(L, kSetup) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  return L;
}

// Makes the inputs with maker(n), keeps the plain Lua table (index 1) or the
// native list (index 2), and times fn(input).
void RunLua(benchmark::State& state, const char* maker, const char* fn, bool native) {
  lua_State* L = Prepared();
  lua_getglobal(L, maker);
  lua_pushinteger(L, state.range(0));
  lua_call(L, 1, 2);
  if (native) lua_remove(L, -2);
  else lua_pop(L, 1);
  int input = lua_gettop(L);
  for (auto _ : state) {
    lua_getglobal(L, fn);
    lua_pushvalue(L, input);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  lua_settop(L, 0);
  engine::Interpreter::ResetForTests();
}

void BM_OrderByThenBy_Native(benchmark::State& state) { RunLua(state, "MakeEntities", "NativeOrder", true); }
void BM_OrderByThenBy_PlainLua(benchmark::State& state) { RunLua(state, "MakeEntities", "PlainOrder", false); }
void BM_SelectWhereToList_Native(benchmark::State& state) { RunLua(state, "MakeInts", "NativeChain", true); }
void BM_SelectWhereToList_PlainLua(benchmark::State& state) { RunLua(state, "MakeInts", "PlainChain", false); }

BENCHMARK(BM_OrderByThenBy_Native)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderByThenBy_PlainLua)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectWhereToList_Native)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectWhereToList_PlainLua)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_RegistryFind_Canonical(benchmark::State& state) {
  const roster::Registry& registry = roster::Registry::Get();
  const std::string text = "order-by-descending<object, float64>";
  for (auto _ : state) benchmark::DoNotOptimize(registry.Find(text));
}
BENCHMARK(BM_RegistryFind_Canonical);

void BM_RegistryCheck_AnyText(benchmark::State& state) {
  const roster::Registry& registry = roster::Registry::Get();
  const std::string text = "order-by-descending<object(entity), float64>";
  for (auto _ : state) benchmark::DoNotOptimize(registry.Check(text));
}
BENCHMARK(BM_RegistryCheck_AnyText);

}  // namespace

BENCHMARK_MAIN();
