/*
 * Checks the query functions over the engine's containers and standard vectors: ordering,
 * grouping, set operations, element access, totals and conversions. Small items with tags make an
 * expected order readable as a short word, and helper functions copy a result into a plain vector
 * for comparison. Several tests count selector calls, because selectors run while the query
 * function is being called and once per element. The failure tests check that a throwing call
 * leaves the variable it was meant to fill untouched.
 */
#include "engine/query/Query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/LinkedList.h"

namespace q = engine::query;
using engine::List;
using engine::ObjectRef;

namespace {

// The two numbers serve as sort keys, and the tag tells apart items whose keys are equal.
struct Item {
  int primary;
  int secondary;
  std::string tag;
};

std::string Tags(const auto& items) {
  std::string out;
  for (const auto& item : items) out += item.tag;
  return out;
}

// Copies a result into a vector of its element type, so that results held in different containers
// can be compared with == in order.
template <class R>
std::vector<q::ElementOf<R>> Values(const R& range) {
  return std::vector<q::ElementOf<R>>(range.begin(), range.end());
}

std::vector<std::string> Texts(const auto& objects) {
  std::vector<std::string> out;
  // Null needs its own branch because Text throws on a null reference.
  for (const ObjectRef& o : objects) out.push_back(o.IsNull() ? "<null>" : o.Text());
  return out;
}

// A type of its own, so that an error raised by the engine cannot pass for the selector's failure.
struct SelectorFault : std::runtime_error {
  SelectorFault() : std::runtime_error("selector fault") {}
};

// A selector that fails on its third call.
struct FailsOnThird {
  // The counter lives outside the functor, so copies made on the way into a query still share one
  // count.
  int* calls;
  int operator()(const auto&) const {
    if (++*calls == 3) throw SelectorFault();
    // The first two calls return 1 and 2. They are distinct, so ToDictionary meets no duplicate
    // key before the third call, and nonzero, so Where accepts them as true.
    return *calls;
  }
};

enum class Mode : std::int32_t { Off, On, Auto };

}  // namespace

// Supplies the names that TryParseEnum matches against. A specialisation has to stand in a
// namespace enclosing the template, hence its place outside the unnamed one.
template <>
struct engine::EnumNames<Mode> {
  static constexpr EnumName<Mode> table[] = {{"Off", Mode::Off}, {"On", Mode::On}, {"Auto", Mode::Auto}};
};

TEST(QueryOrdering, IsStableAscendingAndDescending) {
  const List<Item> items{{2, 0, "a"}, {1, 0, "b"}, {2, 0, "c"}, {1, 0, "d"}, {3, 0, "e"}, {2, 0, "f"}};
  const auto key = [](const Item& i) { return i.primary; };
  EXPECT_EQ(Tags(q::OrderBy(items, key)), "bdacfe");
  // Descending is not the ascending result reversed, which would be "efcadb": items with equal
  // keys still keep their source order, so 2 gives a, c, f.
  EXPECT_EQ(Tags(q::OrderByDescending(items, key)), "eacfbd");
}

TEST(QueryOrdering, ThenByRefinesOnlyAmongEqualEarlierKeys) {
  struct Case {
    const char* name;
    List<Item> items;
    bool descending;
    const char* expected;
  };
  const Case cases[] = {
      // A global sort by the second key would put c (0) before b (5).
      {"groups keep their place", {{1, 5, "b"}, {2, 0, "c"}, {1, 3, "a"}}, false, "abc"},
      {"descending within groups", {{1, 3, "a"}, {2, 0, "c"}, {1, 5, "b"}}, true, "bac"},
      {"ties stay in source order", {{1, 1, "a"}, {1, 0, "b"}, {1, 1, "c"}, {1, 0, "d"}}, false, "bdac"},
      {"descending ties in source order", {{1, 1, "a"}, {1, 0, "b"}, {1, 1, "c"}, {1, 0, "d"}}, true, "acbd"},
      {"distinct first keys leave nothing to refine", {{3, 0, "c"}, {1, 9, "a"}, {2, 5, "b"}}, true, "abc"},
      {"empty", {}, false, ""},
      {"one element", {{1, 1, "a"}}, true, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ordered = q::OrderBy(c.items, [](const Item& i) { return i.primary; });
    const auto second = [](const Item& i) { return i.secondary; };
    // In the third case all first keys are equal, so the second key decides: b and d with 0 come
    // first, then a and c with 1, giving "bdac".
    EXPECT_EQ(Tags(c.descending ? q::ThenByDescending(ordered, second) : q::ThenBy(ordered, second)), c.expected);
  }
}

TEST(QueryOrdering, ThirdKeyAndReuseOfAnOrdering) {
  // The first key puts a in front and leaves d, b, c, x. The second key turns those into b, x, d,
  // c. The descending tag then only swaps b and x, since d already precedes c, giving "axbdc".
  const List<Item> items{{1, 1, "d"}, {1, 0, "b"}, {0, 9, "a"}, {1, 1, "c"}, {1, 0, "x"}};
  const auto byPrimary = q::OrderBy(items, [](const Item& i) { return i.primary; });
  const auto bySecond = q::ThenBy(byPrimary, [](const Item& i) { return i.secondary; });
  const auto byTag = q::ThenByDescending(bySecond, [](const Item& i) { return i.tag; });
  EXPECT_EQ(Tags(byTag), "axbdc");
  // Refining makes a new ordering; the earlier ones stay as they were.
  EXPECT_EQ(Tags(bySecond), "abxdc");
  EXPECT_EQ(Tags(byPrimary), "adbcx");
  // Starts again from the first ordering after others were built on it, so refinements must not
  // share changeable state.
  EXPECT_EQ(Tags(q::ThenByDescending(byPrimary, [](const Item& i) { return i.secondary; })), "adcbx");
}

TEST(QueryOrdering, EachKeySelectorRunsOncePerElement) {
  List<int> items;
  // Spreads the values over 0 to 100, so 1000 items contain many ties. The largest product, 999 *
  // 7919 = 7911081, fits in an int.
  for (int i = 0; i < 1000; ++i) items.Add((i * 7919) % 101);
  int firstCalls = 0;
  int secondCalls = 0;
  const auto ordered = q::ThenByDescending(q::OrderBy(items,
                                                      [&](int x) {
                                                        ++firstCalls;
                                                        return x % 10;
                                                      }),
                                           [&](int x) {
                                             ++secondCalls;
                                             return x;
                                           });
  // Checked before the result is read: the keys are computed during the calls themselves, and
  // refining does not run the first selector again. Calling the selectors from inside the
  // comparisons would give far higher counts.
  EXPECT_EQ(firstCalls, 1000);
  EXPECT_EQ(secondCalls, 1000);
  const auto sorted = Values(ordered);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const int a = sorted[i - 1], b = sorted[i];
    // The last digit must rise, and within one digit the values must fall or repeat: 90, 80, then
    // 91 is in order.
    ASSERT_TRUE(a % 10 < b % 10 || (a % 10 == b % 10 && a >= b)) << i;
  }
}

TEST(QueryOrdering, DefaultOrderOfKeyKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything under <, which would break a sort, so the default order
  // gives it a fixed place below all numbers.
  const std::vector<double> numbers{2.0, nan, -1.0, 0.0, -0.0, nan};
  const auto byValue = Values(q::OrderBy(numbers, [](double x) { return x; }));
  EXPECT_TRUE(std::isnan(byValue[0]) && std::isnan(byValue[1]));  // NaN first
  EXPECT_EQ(byValue[2], -1.0);
  // signbit is needed because == cannot tell the two zeros apart.
  EXPECT_FALSE(std::signbit(byValue[3]));  // 0 and -0 are equal: source order kept
  EXPECT_TRUE(std::signbit(byValue[4]));
  EXPECT_EQ(byValue[5], 2.0);

  // A vector of bool hands out proxy objects instead of real references, so it checks that the
  // query copes with such a source.
  const std::vector<bool> flags{true, false, true};
  EXPECT_EQ(Values(q::OrderBy(flags, [](bool b) { return b; })), (std::vector<bool>{false, true, true}));

  const List<ObjectRef> texts{ObjectRef::MakeText("b"), ObjectRef(), ObjectRef::MakeText("B"),
                              ObjectRef::MakeText("a")};
  // Texts sort by byte value after null: "B" is 66 and "a" is 97.
  EXPECT_EQ(Texts(q::OrderBy(texts, [](const ObjectRef& o) { return o; })),
            (std::vector<std::string>{"<null>", "B", "a", "b"}));

  // Two elements are needed, since a single one gives the sort nothing to compare.
  const List<ObjectRef> things{ObjectRef::Make<Item>(), ObjectRef::Make<Item>()};
  EXPECT_THROW(q::OrderBy(things, [](const ObjectRef& o) { return o; }), engine::NotSupportedError);
  // Pairs have no default order, even though their integer keys 1 and 2 could be compared.
  const engine::Dictionary<int, ObjectRef> pairs{{1, {}}, {2, {}}};
  EXPECT_THROW(q::OrderBy(pairs, [](const auto& p) { return p; }), engine::NotSupportedError);
}

TEST(QueryGroupBy, KeysInFirstAppearanceOrderElementsInSourceOrder) {
  const List<Item> items{{2, 0, "a"}, {1, 0, "b"}, {2, 0, "c"}, {3, 0, "d"}, {1, 0, "e"}};
  int calls = 0;
  const auto groups = q::GroupBy(items, [&](const Item& i) {
    ++calls;
    return i.primary;
  });
  EXPECT_EQ(calls, 5);
  ASSERT_EQ(groups.Count(), 3);
  // The keys come out as 2, 1, 3, the order in which they first appear, and not sorted.
  EXPECT_EQ(groups[0]->Key(), 2);
  EXPECT_EQ(Tags(*groups[0]), "ac");
  EXPECT_EQ(groups[1]->Key(), 1);
  EXPECT_EQ(Tags(*groups[1]), "be");
  EXPECT_EQ(groups[2]->Key(), 3);
  EXPECT_EQ(Tags(*groups[2]), "d");

  // Text keys group by value, other objects by identity.
  const ObjectRef thing = ObjectRef::Make<Item>();
  // The two "k" texts are separate objects but form one group. The thing at places 1 and 4 forms
  // the second, and the new item stands alone, hence the counts 2, 2 and 1.
  const List<ObjectRef> keys{ObjectRef::MakeText("k"), thing, ObjectRef::MakeText("k"), ObjectRef::Make<Item>(),
                             thing};
  const auto byKey = q::GroupBy(keys, [](const ObjectRef& o) { return o; });
  ASSERT_EQ(byKey.Count(), 3);
  EXPECT_EQ(byKey[0]->Count(), 2);
  EXPECT_EQ(byKey[1]->Count(), 2);
  EXPECT_EQ(byKey[2]->Count(), 1);
}

TEST(QuerySetOperations, FirstOccurrencesInOrder) {
  using V = std::vector<int>;
  struct Case {
    const char* name;
    V first, second;
    V distinct, unioned, excepted;
  };
  // In the first case, Except takes 2 out of 3, 1, 3, 2, 1 and also drops the repeats, leaving 3,
  // 1. Union gives the distinct elements of the first list and then adds only 4 and 5.
  const Case cases[] = {
      {"repeats", {3, 1, 3, 2, 1}, {2, 4, 4, 5}, {3, 1, 2}, {3, 1, 2, 4, 5}, {3, 1}},
      {"disjoint", {1, 2}, {3}, {1, 2}, {1, 2, 3}, {1, 2}},
      {"second covers first", {1, 1}, {1}, {1}, {1}, {}},
      {"empty first", {}, {2, 2}, {}, {2}, {}},
      {"empty second", {5, 4, 5}, {}, {5, 4}, {5, 4}, {5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Values(q::Distinct(c.first)), c.distinct);
    EXPECT_EQ(Values(q::Union(c.first, c.second)), c.unioned);
    EXPECT_EQ(Values(q::Except(c.first, c.second)), c.excepted);
    // Concat is the one operation here that keeps repeats, so its expected result is plain
    // appending.
    V both = c.first;
    both.insert(both.end(), c.second.begin(), c.second.end());
    EXPECT_EQ(Values(q::Concat(c.first, c.second)), both);
  }
}

TEST(QuerySetOperations, DefaultEqualityOfElementKinds) {
  const double nan = std::nan("");
  // NaN equals NaN here and 0.0 equals -0.0, so four numbers leave two.
  EXPECT_EQ(q::Distinct(std::vector<double>{nan, 0.0, nan, -0.0}).Count(), 2);

  const ObjectRef thing = ObjectRef::Make<Item>();
  const List<ObjectRef> objects{ObjectRef::MakeText("x"), ObjectRef::MakeText("x"), thing, thing,
                                ObjectRef::Make<Item>(), ObjectRef(), ObjectRef()};
  const auto distinct = q::Distinct(objects);
  // The four are one text, the shared thing, the separate item and one null.
  ASSERT_EQ(distinct.Count(), 4);
  // Compares identity, because the two texts are equal by value and == could not show which one
  // was kept.
  EXPECT_TRUE(ObjectRef::SameReference(distinct[0], objects[0]));  // the first occurrence is kept
  EXPECT_TRUE(distinct[3].IsNull());

  using Pair = engine::KeyValuePair<std::int32_t, ObjectRef>;
  // Pairs are equal when key and value both are: the first two match through their text, while the
  // third has the same key but another value.
  const std::vector<Pair> pairs{{1, ObjectRef::MakeText("a")}, {1, ObjectRef::MakeText("a")}, {1, thing}};
  EXPECT_EQ(q::Distinct(pairs).Count(), 2);
  // Removing the pair with the thing leaves two equal pairs, which merge into one.
  EXPECT_EQ(q::Except(pairs, std::vector<Pair>{{1, thing}}).Count(), 1);
}

TEST(QueryElements, FailuresAndDefaultsOnEmptyAndOutOfRange) {
  const std::vector<int> none;
  const std::vector<int> three{4, 5, 6};
  const engine::LinkedList<int> linked{4, 5, 6};
  EXPECT_THROW(q::First(none), engine::LookupError);
  EXPECT_EQ(q::First(three), 4);
  // An empty source gives the default value of the element type: 0 for int, and null for object
  // references.
  EXPECT_EQ(q::FirstOrDefault(none), 0);
  EXPECT_EQ(q::LastOrDefault(none), 0);
  EXPECT_EQ(q::LastOrDefault(three), 6);
  EXPECT_TRUE(q::FirstOrDefault(List<ObjectRef>{}).IsNull());
  EXPECT_EQ(q::ElementAt(three, 2), 6);
  EXPECT_EQ(q::ElementAt(linked, 1), 5);
  // Covers an index below zero, one equal to the count, and the largest int, where adding to the
  // index would overflow.
  for (const int index : {-1, 3, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(q::ElementAt(three, index), engine::IndexError);
    EXPECT_THROW(q::ElementAt(linked, index), engine::IndexError);
  }
  EXPECT_THROW(q::ElementAt(none, 0), engine::IndexError);
}

TEST(QueryElements, PredicatesAndCounts) {
  const std::vector<int> items{1, 2, 3, 4};
  const auto even = [](int x) { return x % 2 == 0; };
  const auto big = [](int x) { return x > 10; };
  EXPECT_TRUE(q::Any(items));
  EXPECT_FALSE(q::Any(std::vector<int>{}));
  EXPECT_TRUE(q::Any(items, even));
  EXPECT_FALSE(q::Any(items, big));
  EXPECT_FALSE(q::All(items, even));
  // With no elements there is none to break the condition, so the answer is true even for a
  // predicate that would reject small numbers.
  EXPECT_TRUE(q::All(std::vector<int>{}, big));
  EXPECT_EQ(q::Count(items), 4);
  EXPECT_EQ(q::Count(items, even), 2);
  EXPECT_EQ(q::Count(engine::LinkedList<int>{1, 2}), 2);
  EXPECT_TRUE(q::Contains(items, 3));
  EXPECT_FALSE(q::Contains(items, 7));
  // The text searched for is another object than the one in the list, so it must be found by
  // value.
  EXPECT_TRUE(q::Contains(List<ObjectRef>{ObjectRef::MakeText("t")}, ObjectRef::MakeText("t")));
  EXPECT_EQ(Values(q::Where(items, even)), (std::vector<int>{2, 4}));
}

TEST(QueryMax, NumericAndGeneralSelectors) {
  const List<Item> items{{3, 0, "a"}, {7, 0, "b"}, {7, 0, "c"}, {-1, 0, "d"}};
  EXPECT_EQ(q::MaxNumeric(items, [](const Item& i) { return i.primary; }), 7);
  // The result has the selector's type: 7 / 2 stays 3.5 as a double, where an int would give 3.
  EXPECT_EQ(q::MaxNumeric(items, [](const Item& i) { return static_cast<double>(i.primary) / 2; }), 3.5);
  // true ranks above false, and the item with -1 is the one that yields true.
  EXPECT_EQ(q::Max(items, [](const Item& i) { return i.primary < 0; }), true);
  // The remainders are 0, 1, 1 and -1, because % keeps the sign of the left operand. The value -1
  // has no name in the enumeration but is valid for its int32 base, and On is the largest.
  EXPECT_EQ(q::Max(items, [](const Item& i) { return static_cast<Mode>(i.primary % 3); }), Mode::On);
  // NaN stands at both ends, so it must neither survive as the starting value nor replace a number
  // found before it.
  const std::vector<float> withNan{std::nanf(""), 1.0f, std::nanf("")};
  EXPECT_EQ(q::MaxNumeric(withNan, [](float x) { return x; }), 1.0f);
  // Only a source made up of NaN alone gives NaN.
  EXPECT_TRUE(std::isnan(q::MaxNumeric(std::vector<float>{std::nanf("")}, [](float x) { return x; })));

  const List<Item> none;
  // Numbers and flags have no value that could mean "nothing", so an empty source throws, unlike
  // the object case below.
  EXPECT_THROW(q::MaxNumeric(none, [](const Item& i) { return i.primary; }), engine::LookupError);
  EXPECT_THROW(q::Max(none, [](const Item& i) { return i.primary > 0; }), engine::LookupError);

  // Objects: nulls passed over, the first of equal largest wins, empty gives null.
  const ObjectRef firstZ = ObjectRef::MakeText("z");
  const List<ObjectRef> texts{ObjectRef::MakeText("a"), ObjectRef(), firstZ, ObjectRef::MakeText("z")};
  const auto self = [](const ObjectRef& o) { return o; };
  // Both "z" texts are equal, so only an identity check can show that the later one did not
  // replace the first.
  EXPECT_TRUE(ObjectRef::SameReference(q::Max(texts, self), firstZ));
  EXPECT_TRUE(q::Max(List<ObjectRef>{}, self).IsNull());
  EXPECT_TRUE(q::Max(List<ObjectRef>{ObjectRef(), ObjectRef()}, self).IsNull());
}

TEST(QuerySum, KindsOfTotals) {
  // float32 totals are kept wide and narrowed once at the end: a float32
  // total would stay at 1e8, each 1 being below its spacing there.
  std::vector<float> ones(1000, 1.0f);
  ones.insert(ones.begin(), 1.0e8f);
  // The exact comparison works because 100001000 is a multiple of 8, the spacing of float32 values
  // in this range.
  EXPECT_EQ(q::Sum(ones), 100001000.0f);
  EXPECT_EQ(q::Sum(std::vector<float>{}), 0.0f);
  // The running total goes to the maximum, one below it and back, so it never leaves the int32
  // range. In the next check it would, and the sum throws instead of wrapping round.
  EXPECT_EQ(q::Sum(std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), -1, 1}),
               std::numeric_limits<std::int32_t>::max());
  EXPECT_THROW(q::Sum(std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), 1}), engine::OverflowError);
  const engine::Dictionary<std::int32_t, float> weights{{1, 0.5f}, {2, 0.25f}};
  EXPECT_EQ(q::Sum(q::Select(weights, [](const auto& p) { return p.Value; })), 0.75f);
}

TEST(QueryToDictionary, DuplicateKeyFailsAndYieldsNoDictionary) {
  const List<Item> items{{1, 10, "a"}, {2, 20, "b"}, {1, 30, "c"}};
  const auto byPrimary = [](const Item& i) { return i.primary; };
  engine::Dictionary<int, Item> kept{{9, {9, 9, "kept"}}};
  // The assignment happens only once the call has returned, so the throw must leave the old entry
  // in place.
  EXPECT_THROW(kept = q::ToDictionary(items, byPrimary), engine::ArgumentError);
  EXPECT_EQ(kept.Count(), 1);
  // The first and third items share the key 1. Their values 10 and 30 differ, but only the key
  // matters.
  EXPECT_THROW(q::ToDictionary(items, byPrimary, [](const Item& i) { return i.secondary; }), engine::ArgumentError);

  // The second numbers 10, 20 and 30 are all different, so the same items now make a full
  // dictionary.
  const auto bySecond = q::ToDictionary(items, [](const Item& i) { return i.secondary; });
  EXPECT_EQ(bySecond.Get(30).tag, "c");
  const auto tags = q::ToDictionary(
      items, [](const Item& i) { return ObjectRef::MakeText(i.tag); }, [](const Item& i) { return i.primary; });
  EXPECT_EQ(tags.Get(ObjectRef::MakeText("b")), 2);  // text keys look up by value
  EXPECT_THROW(q::ToDictionary(items, [](const Item&) { return ObjectRef(); }), engine::ArgumentError);
}

TEST(QueryFailures, AThrowingSelectorLeavesNoResult) {
  const List<int> source{5, 6, 7, 8};
  int calls = 0;
  const FailsOnThird failing{&calls};
  // The 42 is a marker: if it is still the only element afterwards, the failed query wrote nothing
  // into the list.
  List<int> list{42};
  // Runs one query that must fail. The counter goes back to zero first because all the queries
  // share the same functor, and a final count of 3 shows that the fourth element was never tried.
  const auto check = [&](auto&& run) {
    calls = 0;
    EXPECT_THROW(run(), SelectorFault);
    EXPECT_EQ(calls, 3);  // it stopped at the failure
    EXPECT_EQ(Values(list), std::vector<int>{42});
  };
  check([&] { list = q::ToList(q::Select(source, failing)); });
  check([&] { list = q::ToList(q::Where(source, failing)); });
  check([&] { list = q::ToList(q::OrderBy(source, failing)); });
  // The constant first key makes all items equal, and its selector is not counted, so the three
  // calls come from the second key alone.
  check([&] { list = q::ToList(q::ThenBy(q::OrderBy(source, [](int) { return 0; }), failing)); });
  check([&] { list = q::ToList(q::Select(q::GroupBy(source, failing), [](const auto& g) { return g->Key(); })); });
  check([&] { list = q::ToList(q::Select(q::ToDictionary(source, failing), [](const auto& p) { return p.Key; })); });
  check([&] { list = q::ToList(q::SelectMany(source, [&](int x) { return std::vector<int>{failing(x)}; })); });
  // Max throws while the argument is still being worked out, so Add is never entered.
  check([&] { list.Add(q::Max(source, failing)); });
}

TEST(QueryConversions, CastRepeatParseAndCollections) {
  // A boxed int32 may be cast to the enumeration as well as a boxed Mode: the number 1 becomes On.
  const engine::Array<ObjectRef> boxed{ObjectRef::Make<Mode>(Mode::Auto), ObjectRef::Make<std::int32_t>(1)};
  EXPECT_EQ(Values(q::ToArray(q::Cast<Mode>(boxed))), (std::vector<Mode>{Mode::Auto, Mode::On}));
  EXPECT_THROW(q::Cast<Mode>(List<ObjectRef>{ObjectRef()}), engine::NullReferenceError);
  // A text is not parsed by a cast, even when it spells an enumerator's name.
  EXPECT_THROW(q::Cast<Mode>(List<ObjectRef>{ObjectRef::MakeText("On")}), engine::ArgumentError);
  // Null is an error only for a value type. Cast to an object reference, it stays as an element.
  EXPECT_EQ(q::Cast<ObjectRef>(List<ObjectRef>{ObjectRef()}).Count(), 1);

  EXPECT_EQ(Values(q::Repeat(7, 3)), (std::vector<int>{7, 7, 7}));
  // Zero repeats give an empty result, while a negative count is an error.
  EXPECT_EQ(q::Repeat(7, 0).Count(), 0);
  EXPECT_THROW(q::Repeat(7, -1), engine::ArgumentError);

  EXPECT_EQ(Values(q::SelectMany(List<List<int>>{{1, 2}, {}, {3}}, [](const List<int>& l) { return l; })),
            (std::vector<int>{1, 2, 3}));
  const auto set = q::ToHashSet(std::vector<Mode>{Mode::On, Mode::Off, Mode::On});
  // The set keeps the order of first appearance, so On stays ahead of Off although its value is
  // larger.
  EXPECT_EQ(Values(set), (std::vector<Mode>{Mode::On, Mode::Off}));
  // The list is a temporary that is gone after this statement, so the sequence must hold or share
  // the elements itself.
  const auto seq = q::AsSequence(List<int>{1, 2});
  EXPECT_EQ(Values(q::AsSequence(seq)), (std::vector<int>{1, 2}));
}

TEST(QueryEnumerationParse, ExactNamesOnly) {
  struct Case {
    const char* text;
    bool parsed;
    Mode value;
  };
  // A match needs the exact spelling: other letter case, a leading space, a number, an empty text
  // or a comma-separated list all fail, and each failure expects Off.
  const Case cases[] = {
      {"On", true, Mode::On},   {"Auto", true, Mode::Auto}, {"on", false, Mode::Off},
      {" On", false, Mode::Off}, {"1", false, Mode::Off},    {"", false, Mode::Off},
      {"On,Auto", false, Mode::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at Auto so that a failed parse can be seen to write Off and not merely leave the
    // variable alone.
    Mode value = Mode::Auto;
    EXPECT_EQ(q::TryParseEnum(ObjectRef::MakeText(c.text), value), c.parsed);
    EXPECT_EQ(value, c.value);
  }
  Mode value = Mode::Auto;
  // A null text fails like an unknown name and does not throw.
  EXPECT_FALSE(q::TryParseEnum(ObjectRef(), value));
  EXPECT_EQ(value, Mode::Off);
}

TEST(QueryTuples, CreationAndDeconstruction) {
  const auto four = q::MakeValueTuple(1.0f, 2.0f, 3.0f, 4.0f);
  // The index counts from zero, so 3 names the last of the four items.
  EXPECT_EQ(std::get<3>(four), 4.0f);
  float single = 0.0f;
  float other = 0.0f;
  q::Deconstruct(engine::Tuple<float, float>(1.5f, 2.5f), single, other);
  EXPECT_EQ(single, 1.5f);
  EXPECT_EQ(other, 2.5f);
  // The items are written in order, so with a shared destination the second one, 4, is what
  // remains.
  q::Deconstruct(engine::Tuple<float, float>(3.0f, 4.0f), single, single);  // both into one destination
  EXPECT_EQ(single, 4.0f);
  EXPECT_THROW(q::Deconstruct(std::shared_ptr<engine::Tuple<float, float>>(), single, other),
               engine::NullReferenceError);
  // The null tuple is detected before anything is written, so the earlier value is still there.
  EXPECT_EQ(single, 4.0f);
}
