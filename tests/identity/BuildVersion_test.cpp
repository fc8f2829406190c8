/*
 * Checks lookups in a table of versions, builds and hashes, above all whether moving from one hash
 * to another crosses a restart flag. The fixture's table has one entry, version 1.2.3 build 45,
 * where only B of the hashes A, B and C is flagged; tests query it as it stands or change it
 * first. A query selects an entry by the application's version and the build text, finds the hash
 * records in it, and then looks at the flags between their positions. Build keeps static state, so
 * the fixture resets it around each test.
 */
#include "identity/BuildVersion.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/base/json.h"
#include "identity/Build.h"
#include "identity/IdentityTestPackage.h"

namespace {

using HashList = std::vector<std::shared_ptr<BuildVersion::HashInfo>>;

// index is stored as given, not taken from the place in the list, so a test can make a record that
// points elsewhere.
std::shared_ptr<BuildVersion::HashInfo> Hash(std::optional<std::string> hash, int reStart, int index) {
  auto h = std::make_shared<BuildVersion::HashInfo>();
  h->hash = std::move(hash);
  h->reStart = reStart;
  h->index = index;
  return h;
}

// The list is shared, not copied, and a null one stands for an absent list.
std::shared_ptr<BuildVersion::VersionInfo> Entry(std::optional<std::string> version, std::optional<std::string> buildNo,
                                                 std::shared_ptr<HashList> hashes) {
  auto e = std::make_shared<BuildVersion::VersionInfo>();
  e->version = std::move(version);
  e->buildNo = std::move(buildNo);
  e->hashInfos = std::move(hashes);
  return e;
}

// A (0, index 0), B (1, index 1), C (0, index 2).
std::shared_ptr<HashList> Abc() {
  return std::make_shared<HashList>(HashList{Hash("A", 0, 0), Hash("B", 1, 1), Hash("C", 0, 2)});
}

class BuildVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Build::ResetForTests();
    // A new table has no list at all, so one must be made before anything is added.
    table_.versionInfos = std::make_shared<std::vector<std::shared_ptr<BuildVersion::VersionInfo>>>();
    table_.versionInfos->push_back(Entry("1.2.3", "45", Abc()));
  }
  void TearDown() override { Build::ResetForTests(); }

  // The application version has to equal the entry's "1.2.3", or the lookups find nothing.
  IdentityTestPackage package_{"1.2.3"};
  BuildVersion table_;
};

}  // namespace

// twoArgumentForm is a field of its own because an absent curHash is also a valid argument of the
// three-argument form.
struct ReStartCase {
  std::optional<std::string> newHash;
  std::optional<std::string> curHash;  // absent: the two-argument form
  bool twoArgumentForm;
  bool expected;
};

void PrintTo(const ReStartCase& c, std::ostream* os) {
  *os << "to_" << CaseName(c.newHash.value_or("absent"))
      << (c.twoArgumentForm ? std::string("_only") : "_from_" + CaseName(c.curHash.value_or("absent")));
}

class BuildVersionReStart : public BuildVersionTest, public ::testing::WithParamInterface<ReStartCase> {};

// C from A looks at positions 1 and 2 and meets B's flag: true. C from B looks at position 2
// alone: false. B from C goes backwards and looks at nothing: false, although B itself is flagged.
TEST_P(BuildVersionReStart, FollowsTheFlagsBetweenTheHashes) {
  const auto& c = GetParam();
  bool result = c.twoArgumentForm ? table_.GetReStart("45", c.newHash) : table_.GetReStart("45", c.newHash, c.curHash);
  EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, BuildVersionReStart,
    ::testing::Values(
        // From a listed current hash: flags after it, up to and including the new one.
        ReStartCase{"C", "A", false, true}, ReStartCase{"C", "B", false, false}, ReStartCase{"B", "C", false, false},
        ReStartCase{"B", "A", false, true}, ReStartCase{"A", "A", false, false}, ReStartCase{"B", "B", false, false},
        // New hash only, or a current hash that is not listed: the new record's own flag.
        ReStartCase{"C", std::nullopt, true, false}, ReStartCase{"B", std::nullopt, true, true},
        ReStartCase{"A", std::nullopt, true, false}, ReStartCase{"C", "Z", false, false},
        ReStartCase{"B", "Z", false, true}, ReStartCase{"B", std::nullopt, false, true},
        // A new hash that is not listed: false whatever the current one.
        ReStartCase{"Z", "A", false, false}, ReStartCase{"Z", "B", false, false},
        ReStartCase{"Z", std::nullopt, true, false}, ReStartCase{"b", "A", false, false},
        ReStartCase{std::nullopt, "A", false, false}));

// Build numbers are compared as text, so "045" and "45 " do not match "45" although they read as
// the same number.
TEST_F(BuildVersionTest, HashExistsMatchesExactBuildNumberText) {
  EXPECT_TRUE(table_.HashExists("45", "B"));
  EXPECT_FALSE(table_.HashExists("46", "B"));
  EXPECT_FALSE(table_.HashExists("045", "B"));
  EXPECT_FALSE(table_.HashExists("45 ", "B"));
  EXPECT_FALSE(table_.HashExists(std::nullopt, "B"));
  EXPECT_FALSE(table_.HashExists("45", "D"));
  EXPECT_FALSE(table_.HashExists("45", std::nullopt));
  EXPECT_EQ(table_.GetVersionInfo("045"), nullptr);
  EXPECT_EQ(table_.GetVersionInfo("45"), table_.versionInfos->at(0));
}

// The two versions are set apart on purpose: the application is 1.2.4 while CurVersion is 1.2.3.
// The table has no entry for 1.2.4, and a missing entry gives null or false, not an exception.
TEST_F(BuildVersionTest, UsesTheApplicationsOwnVersionNotCurVersion) {
  IdentityTestPackage::SetAppVersion("1.2.4");
  Build::ReloadBuildInfo("1.2.3", 45);
  ASSERT_EQ(Build::CurVersion(), "1.2.3");
  EXPECT_EQ(table_.GetVersionInfo("45"), nullptr);
  EXPECT_FALSE(table_.HashExists("45", "B"));
  EXPECT_FALSE(table_.GetReStart("45", "B"));
  EXPECT_FALSE(table_.GetReStart("45", "C", "A"));
}

TEST_F(BuildVersionTest, LaterEntryForTheSameBuildWins) {
  auto later = std::make_shared<HashList>(HashList{Hash("A", 0, 0), Hash("C", 1, 1)});
  table_.versionInfos->push_back(Entry("1.2.3", "46", Abc()));
  table_.versionInfos->push_back(Entry("1.2.3", "45", later));
  table_.versionInfos->push_back(Entry("1.2.4", "45", Abc()));
  // Position 1 has another build and position 3 another version, so 2 is the last full match.
  EXPECT_EQ(table_.GetVersionInfo("45"), table_.versionInfos->at(2));
  // Entries for the same build are not merged: B is listed only in the entry that lost.
  EXPECT_FALSE(table_.HashExists("45", "B"));
  EXPECT_TRUE(table_.GetReStart("45", "C"));
  EXPECT_TRUE(table_.GetReStart("45", "C", "A"));
  EXPECT_FALSE(table_.GetReStart("45", "A", "C"));
}

// A is now at positions 0 and 3, and the record at 3 counts, with its flag of 1. Taking the first
// one instead would make the move from A to C run from 0 to 2, cross B and return true.
TEST_F(BuildVersionTest, HashListedTwiceUsesTheLaterRecord) {
  auto entry = table_.versionInfos->at(0);
  entry->hashInfos->push_back(Hash("A", 1, 3));
  auto found = entry->GetHashInfo("A");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->index, 3);
  EXPECT_TRUE(table_.GetReStart("45", "A"));
  EXPECT_FALSE(table_.GetReStart("45", "C", "A"));  // from position 3 back to 2
}

TEST_F(BuildVersionTest, AbsentListsCountAsEmpty) {
  BuildVersion empty;
  EXPECT_EQ(empty.GetVersionInfo("45"), nullptr);
  EXPECT_FALSE(empty.HashExists("45", "A"));
  EXPECT_FALSE(empty.GetReStart("45", "A"));
  EXPECT_FALSE(empty.GetReStart("45", "A", "B"));

  empty.versionInfos = std::make_shared<std::vector<std::shared_ptr<BuildVersion::VersionInfo>>>();
  EXPECT_EQ(empty.GetVersionInfo("45"), nullptr);

  BuildVersion::VersionInfo noHashes;
  EXPECT_EQ(noHashes.GetHashInfo("A"), nullptr);
  // An absent list gives false even for positions that would throw on a list that exists.
  EXPECT_FALSE(noHashes.GetReStart(5, 0));  // nothing to index into
  // The later entry wins even without hashes, which hides the full one before it.
  table_.versionInfos->push_back(Entry("1.2.3", "45", nullptr));
  EXPECT_FALSE(table_.HashExists("45", "A"));
  EXPECT_FALSE(table_.GetReStart("45", "A", "B"));
}

// An absent build number finds the entry whose own is absent, and likewise for the hash, but
// neither equals an empty text.
TEST_F(BuildVersionTest, AbsentTextsEqualOnlyAbsentTexts) {
  table_.versionInfos->push_back(
      Entry("1.2.3", std::nullopt, std::make_shared<HashList>(HashList{Hash(std::nullopt, 1, 0)})));
  EXPECT_TRUE(table_.HashExists(std::nullopt, std::nullopt));
  EXPECT_FALSE(table_.HashExists(std::nullopt, ""));
  EXPECT_FALSE(table_.HashExists("", std::nullopt));
  EXPECT_TRUE(table_.GetReStart(std::nullopt, std::nullopt));
  // An absent version does not act as a wildcard: the application's version is set, so the earlier
  // entry remains the match.
  table_.versionInfos->push_back(Entry(std::nullopt, "45", Abc()));
  EXPECT_EQ(table_.GetVersionInfo("45"), table_.versionInfos->at(0));
}

// The emptied slot stays in the list, so C keeps position 2 and its stored index still fits. The
// walk from 0 to 2 passes the null at 1 and finds C unflagged.
TEST_F(BuildVersionTest, AbsentEntriesInsideListsAreSkipped) {
  auto entry = table_.versionInfos->at(0);
  table_.versionInfos->push_back(nullptr);
  (*entry->hashInfos)[1] = nullptr;  // B gone; position 1 holds no flag
  EXPECT_EQ(table_.GetVersionInfo("45"), entry);
  EXPECT_FALSE(table_.HashExists("45", "B"));
  EXPECT_FALSE(table_.GetReStart("45", "C", "A"));
  EXPECT_FALSE(entry->GetReStart(2, 0));
}

// expected is not looked at when throws is set.
struct IndexCase {
  int newIndex;
  int curIndex;
  bool throws;
  bool expected;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << "new_" << CaseName(std::to_string(c.newIndex)) << "_cur_" << CaseName(std::to_string(c.curIndex));
}

class BuildVersionIndexRange : public BuildVersionTest, public ::testing::WithParamInterface<IndexCase> {};

// The walk covers curIndex + 1 up to newIndex, stops at the first flag and fails only on reaching
// a position outside the list. So 5 from 0 is true, because B at 1 ends it, while 5 from 1 passes
// C at 2 and throws at 3.
TEST_P(BuildVersionIndexRange, VisitsAscendingAndFailsOutsideTheList) {
  const auto& c = GetParam();
  auto entry = table_.versionInfos->at(0);
  if (c.throws)
    EXPECT_THROW(entry->GetReStart(c.newIndex, c.curIndex), engine::IndexError);
  else
    EXPECT_EQ(entry->GetReStart(c.newIndex, c.curIndex), c.expected);
}

// INT_MAX as the current index has no successor in int; that case expects an empty range and
// false, not an overflow.
INSTANTIATE_TEST_SUITE_P(Positions, BuildVersionIndexRange,
                         ::testing::Values(IndexCase{2, 0, false, true}, IndexCase{2, 1, false, false},
                                           IndexCase{1, 0, false, true}, IndexCase{0, -1, false, false},
                                           IndexCase{5, 0, false, true},    // B seen before position 3
                                           IndexCase{5, 1, true, false},    // 2 clean, then 3 is outside
                                           IndexCase{3, 2, true, false},    // just past the end
                                           IndexCase{0, -2, true, false},   // -1 is outside
                                           IndexCase{-10, 100, false, false},  // nothing visited
                                           IndexCase{INT_MAX, INT_MAX, false, false},
                                           IndexCase{INT_MIN, INT_MAX, false, false}));

// D sits at position 3 but claims index 7. From C the walk passes D, unflagged, and throws at 4;
// from A it ends at B and the wrong index goes unnoticed.
TEST_F(BuildVersionTest, BrokenIndexReachesTheCaller) {
  table_.versionInfos->at(0)->hashInfos->push_back(Hash("D", 0, 7));
  EXPECT_THROW(table_.GetReStart("45", "D", "C"), engine::IndexError);
  EXPECT_TRUE(table_.GetReStart("45", "D", "A"));  // B flagged before position 4
}

// buildNo is a string in the JSON as well, in line with the comparison by text. The answers match
// those of the table built in code, so the flags and positions came through.
TEST_F(BuildVersionTest, ReadsFromJson) {
  BuildVersion table;
  engine::json::FromJsonOverwrite(R"({"versionInfos": [
      {"version": "1.2.3", "buildNo": "45", "hashInfos": [
        {"hash": "A", "reStart": 0, "index": 0}, {"hash": "B", "reStart": 1, "index": 1},
        {"hash": "C", "reStart": 0, "index": 2}]}]})",
                                  table);
  EXPECT_TRUE(table.GetReStart("45", "C", "A"));
  EXPECT_FALSE(table.GetReStart("45", "C", "B"));
  EXPECT_TRUE(table.HashExists("45", "C"));
}
