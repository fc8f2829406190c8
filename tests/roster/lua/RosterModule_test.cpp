/*
 * Drives the Roster module from the script side, checking results, refusals and the lifetime of
 * values shared with Lua. The RosterLua fixture gives each test a fresh interpreter with the
 * module as a global, and its Lua() helper runs a chunk and turns results or failure into one text
 * to compare. Scripts reach the manifest through provided, form, new and run, and then call
 * methods on the containers they get back. The last test manages the interpreter itself, because
 * it closes the state while the host still holds a list.
 */
#include "roster/lua/RosterModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/text.h"
#include "engine/query/List.h"
#include "engine/script/Interpreter.h"
#include "roster/Registry.h"
#include "roster/lua/internal/Containers.h"
#include "support/CaseName.h"

namespace {

// Runs Lua chunks in the game's interpreter with host.Roster as the global Roster.
class RosterLua : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before State(), so that L belongs to a fresh interpreter without
    // globals from an earlier test.
    engine::Interpreter::ResetForTests();
    engine::text::SetCurrentCulture("en_US");
    L = engine::Interpreter::State();
    roster::lua::PushModule(L);
    // Takes the module that PushModule left on the stack, leaving the stack level.
    lua_setglobal(L, "Roster");
  }
  void TearDown() override { engine::Interpreter::ResetForTests(); }

  // The chunk's results joined by " ", each as tostring gives it; or "error: "
  // and the message when it fails.
  std::string Lua(const std::string& code) {
    // Marks where the chunk's own values begin. Both ways out cut the stack back to this height,
    // so repeated calls in one test do not pile up values.
    int top = lua_gettop(L);
    // The call runs only if loading succeeded. Either failure leaves its message on top of the
    // stack, so syntax errors and runtime errors are reported the same way.
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
      std::string message = std::string("error: ") + lua_tostring(L, -1);
      lua_settop(L, top);
      return message;
    }
    std::string out;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      if (i > top + 1) out += " ";
      // luaL_tolstring pushes the text it makes, and the pop must remove it before the loop reads
      // the top again, or the loop would run on over its own output. Results nil and "x" give "nil
      // x"; a chunk with no results gives an empty text.
      out += luaL_tolstring(L, i, nullptr);
      lua_pop(L, 1);
    }
    lua_settop(L, top);
    return out;
  }

  lua_State* L = nullptr;
};

// Serves messages that carry a chunk position or other surroundings which the expectation leaves
// out.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(RosterLua, ProvidedAnswersTheCanonicalFormOrNilAndTheReason) {
  EXPECT_EQ(Lua("return Roster.provided('order-by-descending<object(entity), float64>')"),
            "order-by-descending<object, float64>");
  EXPECT_EQ(Lua("return Roster.provided('list<dictionary<Enum, int32>>')"), "list<object>");
  // A refusal returns nil and then the reason, the pair that Lua's assert expects.
  EXPECT_EQ(Lua("return Roster.provided('hash-set<float64>')"),
            "nil no compiled form of hash-set<float64> in the manifest");
  // Unreadable text raises an error instead of returning nil, just as Check throws on it in C++.
  EXPECT_TRUE(Contains(Lua("return Roster.provided('list<')"), "error: Roster.provided: cannot read \"list<\""));
  EXPECT_TRUE(Contains(Lua("return Roster.provided(42)"), "error"));
}

TEST_F(RosterLua, EveryEntryOfTheManifestHasItsFormInLua) {
  // Walking the manifest covers new entries without a change here. Each text is placed between
  // single quotes in the chunk, so it must not contain a quote or a backslash.
  for (const roster::Entry& entry : roster::Registry::Get().Entries())
    EXPECT_EQ(Lua("return type(Roster.form('" + entry.text + "'))"), "function") << entry.text;
}

TEST_F(RosterLua, ACombinationOutsideTheManifestIsRefusedWithItsCanonicalForm) {
  EXPECT_EQ(Lua("return Roster.form('then-by-descending<object(entity), int64>')"),
            "error: Roster.form: no compiled form of then-by-descending<object, int64> in the manifest");
  // The message from Roster.new also begins with Roster.form, and it gives the canonical
  // list<object> before the inner type that is missing.
  EXPECT_EQ(Lua("return Roster.new('list<dictionary<Enum, Vector3>>')"),
            "error: Roster.form: list<object>: no compiled form of dictionary<Enum, Vector3> in the manifest");
  // order-by<object, int32> does have a form; it is refused for being an operation rather than a
  // type.
  EXPECT_EQ(Lua("return Roster.new('order-by<object, int32>')"),
            "error: Roster.form: order-by<object, int32> is not a container type");
  EXPECT_TRUE(Contains(Lua("return Roster.run('frob<int32>')"), "unknown word 'frob'"));
}

TEST_F(RosterLua, OrderingEntitiesByLuaKeysIsStableAndThenByRefinesTies) {
  // Teams 1, 2 and 3 hold b d, e, and a c, which gives bdeac. Descending hp leaves b and d tied at
  // 2.0 in their old order and puts a (1.5) before c (0.5), so the refined text is the same. Note
  // that get counts from zero, while totable returns a table for ipairs, counted from one.
  EXPECT_EQ(Lua(R"(
    local units = {}
    for i, u in ipairs({{"a", 3, 1.5}, {"b", 1, 2.0}, {"c", 3, 0.5}, {"d", 1, 2.0}, {"e", 2, 9.0}}) do
      units[i] = {name = u[1], team = u[2], hp = u[3]}
    end
    local byTeam = Roster.run("order-by<object(entity), int32>", units, function(u) return u.team end)
    local refined = Roster.run("then-by-descending<object(entity), float64>", byTeam, function(u) return u.hp end)
    local names = {}
    for _, u in ipairs(Roster.run("to-list<object>", refined):totable()) do names[#names + 1] = u.name end
    local first = {}
    for i = 0, byTeam:count() - 1 do first[#first + 1] = byTeam:get(i).name end
    return table.concat(first), table.concat(names)
  )"),
            "bdeac bdeac");
  // The largest key, 3, stands at position 0 and the smallest at position 2; the # operator gives
  // the number of elements.
  EXPECT_EQ(Lua(R"(
    local s = Roster.run("order-by-descending<object, float64>", {{k = 1}, {k = 3}, {k = 2}}, function(x) return x.k end)
    return s:get(0).k, s:get(2).k, #s
  )"),
            "3 1 3");
}

TEST_F(RosterLua, GroupingKeepsKeysInFirstAppearanceOrderAndElementsInSourceOrder) {
  // Subtracting 97 maps a, b and c to the Enum keys 0, 1 and 2. b1 comes first in the source, so
  // group 1 leads although 0 is the smaller key.
  EXPECT_EQ(Lua(R"(
    local groups = Roster.run("group-by<object, Enum>", {"b1", "a1", "b2", "c1", "a2"},
                              function(s) return string.byte(s) - 97 end)
    local out = {}
    for i = 0, groups:count() - 1 do
      local g = groups:get(i)
      out[#out + 1] = g:key() .. "=" .. table.concat(g:totable(), ",")
    end
    return table.concat(out, " ")
  )"),
            "1=b1,b2 0=a1,a2 2=c1");
}

TEST_F(RosterLua, SelectWhereToListOverNativeInt32Lists) {
  // Doubling gives 2, 4, 6, 8, 10, 12, of which 6 and 12 divide by 3. The source keeps its six
  // elements, four of them exceed 2, and position 5 holds the sixth. The match keeps only the part
  // of tostring(list) before its first colon.
  EXPECT_EQ(Lua(R"(
    local src = Roster.new("list<int32>", {1, 2, 3, 4, 5, 6})
    local doubled = Roster.run("select<int32, int32>", src, function(x) return x * 2 end)
    local kept = Roster.run("where<int32>", doubled, function(x) return x % 3 == 0 end)
    local list = Roster.run("to-list<int32>", kept)
    return tostring(list):match("^[^:]*"), table.concat(list:totable(), ","), src:count(),
           Roster.run("count-with-predicate<int32>", src, function(x) return x > 2 end),
           Roster.run("contains<int32>", src, 4), Roster.run("element-at<int32>", src, 5)
  )"),
            "list<int32> 6,12 6 4 true 6");
  // A native list and a plain Lua table are both accepted as sequences. union keeps first
  // appearances, so 3,1,2 from a is followed by 5. except removes 2 and also the repeated 3, while
  // concat keeps all six elements.
  EXPECT_EQ(Lua(R"(
    local a = Roster.new("list<int32>", {3, 1, 3, 2})
    local b = {2, 5}
    local function join(s) return table.concat(s:totable(), ",") end
    return join(Roster.run("union<int32>", a, b)), join(Roster.run("except<int32>", a, b)),
           join(Roster.run("distinct<int32>", a)), join(Roster.run("concat<int32>", a, b))
  )"),
            "3,1,2,5 3,1 3,1,2 3,1,3,2,2,5");
}

TEST_F(RosterLua, ToDictionaryThenFilterPairsProjectKeysAndCollectAHashSet) {
  // The dictionary maps 0 to 5, 1 to 7 and 2 to 1. Values above 2 leave keys 0 and 1, so the set
  // has two elements and does not contain 2.
  EXPECT_EQ(Lua(R"(
    local items = {{kind = 0, n = 5}, {kind = 1, n = 7}, {kind = 2, n = 1}}
    local d = Roster.run("to-dictionary<object, Enum, int32>", items,
                         function(x) return x.kind end, function(x) return x.n end)
    local big = Roster.run("where<key-value-pair<Enum, int32>>", d, function(p) return p.Value > 2 end)
    local keys = Roster.run("select<key-value-pair<Enum, int32>, Enum>", big, function(p) return p.Key end)
    local set = Roster.run("to-hash-set<Enum>", keys)
    return tostring(d):match("^[^:]*"), d:get(1), set:count(), set:contains(1), set:contains(2)
  )"),
            "dictionary<Enum, int32> 7 2 true false");
  // Both elements yield key 1, and the second is refused instead of replacing the first.
  EXPECT_TRUE(Contains(Lua(R"(
    return Roster.run("to-dictionary<object, int32>", {"a", "b"}, function() return 1 end)
  )"),
                       "same key"));
}

TEST_F(RosterLua, ValuesOfTheWrongKindAreRefusedNamingTheArgument) {
  struct Case {
    const char* code;
    const char* message;
  };
  // Elements and arguments are numbered from one, so 'x' in {1, 'x'} is element 2. Numbers can
  // fail in two ways: 1.5 has a fraction, while 3000000000 and 2^31 are whole but exceed the int32
  // maximum of 2147483647. In Lua 2^31 is a float, and it is still judged by its range.
  for (const Case& c : {
           Case{"Roster.run('select<int32, int32>', {1, 'x'}, function(x) return x end)",
                "Roster: select<int32, int32>: element 2 of argument #1: int32 expected, got string"},
           Case{"Roster.new('list<int32>', {3000000000})",
                "element 1 of argument #1: int32 expected, got 3000000000 (out of range)"},
           Case{"Roster.new('list<int32>', {1.5})", "int32 (an integer) expected, got a number with a fraction"},
           Case{"Roster.run('select<int32, int32>', {1}, function(x) return 'y' end)",
                "the result of the function of argument #2: int32 expected, got string"},
           Case{"Roster.run('order-by<object, float64>', {1})", "bad argument #2: a function expected, got no value"},
           Case{"Roster.run('count<int32>', {1}, 2)", "takes 1 arguments, got 2"},
           Case{"Roster.run('to-list<int32>', Roster.new('list<int64>'))",
                "bad argument #1: a sequence of int32 expected, got list<int64>"},
           Case{"Roster.run('then-by<object, int32>', {}, function() return 1 end)",
                "bad argument #1: ordered-sequence<object> expected, got table"},
           Case{"Roster.run('any-with-predicate<bool>', {true, 1}, function(b) return b end)",
                "element 2 of argument #1: bool expected, got number"},
           Case{"Roster.new('list<Enum>'):add(2^31)", "Enum expected, got 2147483648 (out of range)"},
       }) {
    SCOPED_TRACE(c.code);
    std::string result = Lua(std::string("return ") + c.code);
    EXPECT_TRUE(Contains(result, c.message)) << result;
  }
}

TEST_F(RosterLua, AFailingSelectorIsALuaErrorAndLeavesNoHalfBuiltResult) {
  // seen ends at 2 because the failure on "b" stops the operation before "c" is visited. The 5 in
  // the message counts the empty line right after the opening R"(, so adding a line above the
  // error call changes the expected text.
  EXPECT_EQ(Lua(R"(
    local seen = 0
    local ok, err = pcall(Roster.run, "to-dictionary<object, int32>", {"a", "b", "c"}, function(s)
      seen = seen + 1
      if s == "b" then error("no key for b") end
      return seen
    end)
    return ok, err:match("failed: .*$"), seen
  )"),
            "false failed: [string \"...\"]:5: no key for b 2");
  // A selector that changes its source sees the operation work on what it started from.
  EXPECT_EQ(Lua(R"(
    local list = Roster.new("list<int32>", {1, 2, 3})
    local out = Roster.run("select<int32, int64>", list, function(x) list:add(x) return x end)
    return out:count(), list:count()
  )"),
            "3 6");
  // The selector is called from C++, and Lua cannot suspend a coroutine across such a call, so
  // yielding inside a selector ends in an error.
  EXPECT_TRUE(Contains(Lua(R"(
    local co = coroutine.wrap(function()
      return Roster.run("select<int32, int32>", {1}, function(x) coroutine.yield() return x end)
    end)
    return co()
  )"),
                       "attempt to yield across a C-call boundary"));
}

TEST_F(RosterLua, ObjectsAreHeldByReferenceTextsAndNumbersByValue) {
  // A table is found by identity, so another empty table does not count as contained, whereas "x"
  // and 3 match by value. distinct therefore reduces the six elements to t, "x" and 2.5.
  EXPECT_EQ(Lua(R"(
    local t = {}
    local l = Roster.new("list<object>", {t, "x", 3, true})
    local back = l:get(0)
    return back == t, l:contains(t), l:contains({}), l:contains("x"), l:contains(3), l:get(1), l:get(3),
           Roster.run("distinct<object>", {t, t, "x", "x", 2.5, 2.5}):count()
  )"),
            "true true false true true x true 3");
  // A native list stored as an object comes back equal to the one put in, with its own methods
  // still working.
  EXPECT_EQ(Lua(R"(
    local inner = Roster.new("list<int32>", {4})
    local outer = Roster.new("list<object(list<int32>)>", {inner})
    return outer:get(0) == inner, outer:get(0):get(0)
  )"),
            "true 4");
}

TEST_F(RosterLua, TargetIDsFromTextsWithBothFieldsAndTheTextForm) {
  // The kind reads as a plain number: 0, 1 or 2. The text of e is compared inside the chunk
  // because an empty result would be hard to see in the joined output.
  EXPECT_EQ(Lua(R"(
    local c, a, n, e = Roster.TargetID("c#mail"), Roster.TargetID("a#q"), Roster.TargetID("C#mail"), Roster.TargetID("")
    return c.BadgeType, c.id, tostring(c), a.BadgeType, n.BadgeType, e.BadgeType, tostring(e) == "",
           c == Roster.TargetID("c#mail"), c == a
  )"),
            "0 c#mail c#mail 1 2 2 true true false");
  // nil is an error, while the empty text above is accepted and gives kind 2.
  EXPECT_EQ(Lua("return Roster.TargetID(nil)"),
            "error: Roster.TargetID: TargetID: the target id is null");
  EXPECT_EQ(Lua("return Roster.run('construct-target-id', 'a#x').BadgeType"), "1");
  // Unlike the fields of an attack hit record, those of a TargetID cannot be assigned from Lua.
  EXPECT_TRUE(Contains(Lua("local t = Roster.TargetID('c#') t.id = 'x'"), "field 'id' of TargetID is read-only"));
  EXPECT_EQ(Lua(R"(
    local l = Roster.run("new-list<TargetID>")
    l:add(Roster.TargetID("a#1"))
    return l:count(), l:get(0).id
  )"),
            "1 a#1");
}

TEST_F(RosterLua, AttackHitRecordsAreMadeReadAndWritten) {
  // The field is changed before the record is added, so d:get(7) reads 3 whether the dictionary
  // keeps a copy or the same record. Called without arguments, the constructor sets both fields to
  // 0.
  EXPECT_EQ(Lua(R"(
    local h = Roster.AttenuationAttackHitInfo(2, 5)
    h.AttackIndex = 3
    local d = Roster.new("dictionary<int32, AttenuationAttackHitInfo>")
    d:add(7, h)
    local z = Roster.AttenuationAttackHitInfo()
    return h.AttackIndex, h.AttackCount, d:get(7).AttackIndex, z.AttackCount, tostring(h)
  )"),
            "3 5 3 0 AttenuationAttackHitInfo{AttackIndex=3, AttackCount=5}");
  EXPECT_TRUE(Contains(Lua("local h = Roster.AttenuationAttackHitInfo() h.AttackIndex = 'x'"),
                       "value: int32 expected, got string"));
  // A misspelt field raises an error, where a plain Lua table would quietly give nil.
  EXPECT_TRUE(Contains(Lua("return Roster.AttenuationAttackHitInfo().Nope"),
                       "AttenuationAttackHitInfo has no field 'Nope'"));
}

TEST_F(RosterLua, ContainersEventsTuplesAndRootOperations) {
  // Once the listener is removed the second invoke reaches nobody, so only "1a" is collected and
  // the count is 0. float32 values come back as Lua floats, hence 5.0 and 2.0 in the text.
  // enum-parse returns a success flag before the value, and tuple items are numbered from one.
  EXPECT_EQ(Lua(R"(
    local e = Roster.new("engine-event<int32, object>")
    local got = {}
    local id = e:add(function(n, o) got[#got + 1] = n .. o end)
    e:invoke(1, "a")
    e:remove(id)
    e:invoke(2, "b")
    local t = Roster.new("tuple<object, float32>", "x", 1.5)
    local a, b = Roster.run("deconstruct-tuple<float32, float32>", Roster.new("tuple<float32, float32>", 2, 3))
    local ok, parsed = Roster.run("enum-parse<object(string), Enum>", "A")
    local vt = Roster.run("create-value-tuple<float32, float32>", 1, 2)
    return table.concat(got), e:count(), t:item(1), t:item(2), a + b, ok, parsed, vt.Item2,
           Roster.run("sum<float32>", {1, 2, 3.5})
  )"),
            "1a 0 x 1.5 5.0 true 0 2.0 6.5");
  // A listener's error reaches the caller of invoke with its own chunk position kept.
  EXPECT_TRUE(Contains(Lua(R"(
    local e = Roster.new("engine-event<Enum>")
    e:add(function() error("listener broke") end)
    e:invoke(0)
  )"),
                       "a listener failed: [string \"...\"]:3: listener broke"));
  // An empty table is a valid empty sequence, yet first and element-at raise an error on it
  // instead of returning nil.
  EXPECT_TRUE(Contains(Lua("return Roster.run('first<int32>', {})"), "the sequence has no elements"));
  EXPECT_TRUE(Contains(Lua("return Roster.run('element-at<object>', {}, 0)"), "index 0 is outside"));
}

TEST(RosterLuaState, ValuesHeldByTheHostOutliveAClosedStateSafely) {
  engine::Interpreter::ResetForTests();
  lua_State* L = engine::Interpreter::State();
  roster::lua::PushModule(L);
  lua_setglobal(L, "Roster");
  ASSERT_EQ(luaL_dostring(L, "return Roster.new('list<object>', {{}, function() end, 'text'})"), LUA_OK);
  // held is the host's own share of the list, so the list outlives both the pop and the closing of
  // the state.
  auto held = roster::lua::SharedAt<engine::List<engine::ObjectRef>>(L, -1);
  lua_pop(L, 1);
  engine::Interpreter::ResetForTests();  // closes the state
  // Only the count and the text are read after the close. The table and the function in the list
  // belonged to the closed state and must not be used.
  EXPECT_EQ(held->Count(), 3);
  EXPECT_EQ(held->Items()[2].Text(), "text");
  held.reset();  // releases Lua references of a closed state without touching it
}

}  // namespace
