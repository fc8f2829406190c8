/*
 * Checks that the dictionary and the hash set keep insertion order while still finding entries by
 * key. Removals are the delicate part, since they move later entries and the lookup has to follow.
 * The other tests cover what a failed call leaves behind, how object keys compare, and when an
 * enumerator has a current pair.
 */
#include "engine/query/Dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/HashSet.h"
#include "engine/query/ObjectRef.h"

using engine::Dictionary;
using engine::ObjectRef;

namespace {

// Writes each pair as key, value and a space, so one string comparison checks order and content
// together: key 5 with value "v" gives "5v ".
std::string Keys(const Dictionary<std::int32_t, std::string>& d) {
  std::string out;
  for (const auto& [key, value] : std::vector(d.begin(), d.end())) out += std::to_string(key) + value + " ";
  return out;
}

}  // namespace

TEST(Dictionary, InsertionOrderSurvivesRemovalAndReplacement) {
  Dictionary<std::int32_t, std::string> d;
  for (std::int32_t k : {5, 1, 4, 2, 3}) d.Add(k, "v");
  // Taking 1 out of 5 1 4 2 3 leaves 5 4 2 3, so the entries behind it each move up one place.
  EXPECT_TRUE(d.Remove(1));
  EXPECT_FALSE(d.Remove(1));
  d.Set(4, "w");  // replacing keeps the entry's place
  d.Set(9, "n");
  EXPECT_EQ(Keys(d), "5v 4w 2v 3v 9n ");
  // The index still finds every entry after the shift.
  for (std::int32_t k : {5, 4, 2, 3, 9}) EXPECT_TRUE(d.ContainsKey(k)) << k;
  EXPECT_EQ(d.Get(3), "v");
  EXPECT_TRUE(d.Remove(5));
  EXPECT_EQ(d.Get(9), "n");
  EXPECT_EQ(d.Count(), 4);
}

TEST(Dictionary, FailuresLeaveItUnchanged) {
  Dictionary<std::int32_t, std::string> d{{1, "a"}};
  EXPECT_THROW(d.Add(1, "b"), engine::ArgumentError);
  EXPECT_EQ(d.Get(1), "a");
  EXPECT_THROW(d.Get(2), engine::LookupError);
  std::string value = "old";
  EXPECT_FALSE(d.TryGetValue(2, value));
  // A miss overwrites the output with the default value, so the caller's "old" does not survive.
  EXPECT_EQ(value, "");
  EXPECT_EQ(d.Count(), 1);

  Dictionary<ObjectRef, float> byObject;
  // A null reference is refused as a key by Set as well as by Add, and neither leaves an entry
  // behind.
  EXPECT_THROW(byObject.Add(ObjectRef(), 1.0f), engine::ArgumentError);
  EXPECT_THROW(byObject.Set(ObjectRef(), 1.0f), engine::ArgumentError);
  EXPECT_EQ(byObject.Count(), 0);
}

TEST(Dictionary, ObjectKeysTextsByValueOthersByIdentity) {
  struct Thing {};
  const ObjectRef thing = ObjectRef::Make<Thing>();
  Dictionary<ObjectRef, std::int32_t> d;
  d.Add(ObjectRef::MakeText("k"), 1);
  d.Add(thing, 2);
  // This object has the same type and content as the one above, yet it is a separate key.
  d.Add(ObjectRef::Make<Thing>(), 3);
  EXPECT_THROW(d.Add(ObjectRef::MakeText("k"), 4), engine::ArgumentError);
  EXPECT_EQ(d.Get(ObjectRef::MakeText("k")), 1);
  EXPECT_EQ(d.Get(thing), 2);
  EXPECT_FALSE(d.ContainsKey(ObjectRef::Make<Thing>()));
}

TEST(DictionaryEnumerator, WalksThePairsOnceAndStopsWhenReleased) {
  Dictionary<ObjectRef, float> d{{ObjectRef::MakeText("a"), 1.0f}, {ObjectRef::MakeText("b"), 2.0f}};
  auto e = d.GetEnumerator();
  // There is a current pair only after a MoveNext that returned true: reading before the first
  // step or after the last one throws.
  EXPECT_THROW(e.Current(), engine::IndexError);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Key.Text(), "a");
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Value, 2.0f);
  EXPECT_FALSE(e.MoveNext());
  EXPECT_THROW(e.Current(), engine::IndexError);

  auto released = d.GetEnumerator();
  released.Dispose();
  // Two pairs were still to come, but Dispose ends the walk.
  EXPECT_FALSE(released.MoveNext());
}

TEST(HashSet, DistinctElementsInInsertionOrder) {
  engine::HashSet<double> set;
  // Six adds leave four elements: the second 2.0 is a repeat, and 0.0 equals the -0.0 already
  // there.
  for (double x : {2.0, 1.0, 2.0, -0.0, 0.0, 3.0}) set.Add(x);
  EXPECT_EQ(std::vector<double>(set.begin(), set.end()), (std::vector<double>{2.0, 1.0, -0.0, 3.0}));
  EXPECT_TRUE(set.Remove(1.0));
  EXPECT_TRUE(set.Contains(0.0));
  EXPECT_TRUE(set.Contains(3.0));
  EXPECT_FALSE(set.Add(3.0));
  // An element added again after its removal goes to the end, not back to its old place.
  EXPECT_TRUE(set.Add(1.0));
  EXPECT_EQ(std::vector<double>(set.begin(), set.end()), (std::vector<double>{2.0, -0.0, 3.0, 1.0}));
}
