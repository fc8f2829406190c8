/*
 * Checks the notifications of a list that reports its own changes. A listener turns each change
 * into a line of text, and the whole log is compared at the end, which fixes the order, index and
 * items of every report. The second test makes sure that calls which throw neither notify nor
 * alter the list.
 */
#include "engine/query/ObservableCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/errors.h"

using engine::CollectionChange;
using engine::CollectionChangeAction;

namespace {

std::string Describe(const CollectionChange<std::int32_t>& c) {
  // Indexed by the numeric value of the action, so the order here must match the order of the
  // enumerators.
  const char* names[] = {"add", "remove", "replace", "reset"};
  std::string out = names[static_cast<int>(c.action)];
  out += "@" + std::to_string(c.index);
  if (c.oldItem) out += " old " + std::to_string(*c.oldItem);
  if (c.newItem) out += " new " + std::to_string(*c.newItem);
  return out;
}

}  // namespace

TEST(ObservableCollection, TellsObserversOfEachChangeAfterItIsMade) {
  engine::ObservableCollection<std::int32_t> items;
  std::vector<std::string> seen;
  items.CollectionChanged.AddListener([&](const CollectionChange<std::int32_t>& c) {
    // Reading the count inside the listener proves that the list has already changed when the
    // report arrives.
    seen.push_back(Describe(c) + " count " + std::to_string(items.Count()));
  });
  items.Add(1);
  items.Add(2);
  items.Insert(0, 7);
  items.Set(2, 9);
  // The list is 7, 1, 9 at this point, so the value 1 is found and reported at index 1.
  EXPECT_TRUE(items.Remove(1));
  // Removing a value that is not there reports nothing, so eight calls produce seven entries.
  EXPECT_FALSE(items.Remove(42));
  items.RemoveAt(0);
  items.Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"add@0 new 1 count 1", "add@1 new 2 count 2", "add@0 new 7 count 3",
                                            "replace@2 old 2 new 9 count 3", "remove@1 old 1 count 2",
                                            "remove@0 old 7 count 1", "reset@-1 count 0"}));
}

TEST(ObservableCollection, AFailedChangeIsNotAnnounced) {
  engine::ObservableCollection<std::int32_t> items;
  items.Add(1);
  int notified = 0;
  items.CollectionChanged.AddListener([&](const CollectionChange<std::int32_t>&) { ++notified; });
  // With one item, index 1 is already past the end.
  EXPECT_THROW(items.Set(1, 5), engine::IndexError);
  EXPECT_THROW(items.RemoveAt(-1), engine::IndexError);
  EXPECT_THROW(items.Insert(2, 5), engine::IndexError);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0], 1);
}
