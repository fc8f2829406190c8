/*
 * Tests the in-memory side of AssetBundleMap: the dependency closure, lookups by name, the
 * duplicate check and sort in Refresh, and the round trip through the stored asset text. Many maps
 * are built by MakeMap from a short notation, so a case shows its graph in one string.
 * GetDependencyAll is checked against hand-written examples, against ReferenceClosure on random
 * maps, and on one very long ring. The fixture holds a log sink for the messages and resets the
 * culture around each test, because Refresh sorts by it.
 */
#include "content/AssetBundleMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/assets/DataAsset.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace {

using Utilities::AssetBundleMap;
using Data = AssetBundleMap::AssetBundleData;
using Names = std::vector<std::string>;

const std::string kMissing = " AssetBundle은 존재하지 않습니다.";

// "a>b,c; b>e; c; d>" : a depends on b then c, c has no list, d an empty one.
AssetBundleMap MakeMap(std::string_view shape) {
  AssetBundleMap map;
  if (shape.empty()) return map;
  // Whole parts are trimmed, but not the names inside them, so a shape must be written without
  // blanks around "," or ">".
  for (std::string part : engine::text::Split(shape, ';')) {
    part = engine::text::Trim(part);
    auto arrow = part.find('>');
    auto entry = std::make_shared<Data>(part.substr(0, arrow), false, "path/" + part.substr(0, arrow));
    if (arrow != std::string::npos) {
      entry->dependency = std::make_shared<Names>();
      std::string deps = part.substr(arrow + 1);
      // "d>" skips this and keeps a list with no names, which is not the same as the null list of
      // a plain "d".
      if (!deps.empty())
        for (const auto& d : engine::text::Split(deps, ',')) entry->dependency->push_back(d);
    }
    map.assetBundleData.push_back(entry);
  }
  return map;
}

// prefix followed by the number (built in two steps: g++ 12 warns falsely on
// a literal plus a temporary string).
std::string Tag(const char* prefix, unsigned long number) {
  std::string s = prefix;
  s += std::to_string(number);
  return s;
}

Names NamesOf(const AssetBundleMap& map) {
  Names out;
  for (const auto& e : map.assetBundleData) out.push_back(e->name.value_or("<absent>"));
  return out;
}

class AssetBundleMapTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::text::SetCurrentCulture("en_US"); }
  void TearDown() override { engine::text::SetCurrentCulture("en_US"); }
  engine::CapturingLogSink log;
};

// --- Dependency closure ---------------------------------------------------

struct ClosureCase {
  const char* label;
  const char* shape;
  std::optional<std::string> call;
  std::shared_ptr<const Names> exclusion;
  Names expected;
  Names errors;  // names of the error lines, in order
};

std::shared_ptr<const Names> List(Names names) { return std::make_shared<const Names>(std::move(names)); }

// Direct dependencies come first, then what each of them brings in, depth first: in "tree" a gives
// b and c, b adds e and g, then c adds f. The start does not exclude itself, so a cycle leads back
// to it and lists it last. Names repeated within one record stay, since they are filtered against
// names found before that record: "a>b,b; b>c" gives b, b and then c once.
const ClosureCase kClosureCases[] = {
    {"tree", "a>b,c; b>e; c>f; e>g; f; g", "a", nullptr, {"b", "c", "e", "g", "f"}, {}},
    {"two-cycle", "a>b; b>a", "a", nullptr, {"b", "a"}, {}},
    {"self", "a>a", "a", nullptr, {"a"}, {}},
    {"diamond", "a>b,c; b>d; c>d; d", "a", nullptr, {"b", "c", "d"}, {}},
    {"exclusion", "a>b,c; b>d; c>f; d; f", "a", List({"b"}), {"c", "f"}, {}},
    {"unknown dependency", "a>b,x; b", "a", nullptr, {"b", "x"}, {"x"}},
    {"unknown bundle", "b>c", "a", nullptr, {}, {"a"}},
    {"no list", "a", "a", nullptr, {}, {}},
    {"empty list", "a>", "a", nullptr, {}, {}},
    {"absent name", "a>b", std::nullopt, nullptr, {}, {""}},
    {"unknown reached twice is logged once", "a>b,c; b>x; c>x", "a", nullptr, {"b", "c", "x"}, {"x"}},
    {"excluded start is kept out of its cycle", "a>b; b>a", "a", List({"a"}), {"b"}, {}},
    {"excluded name blocks what lies behind it", "a>b; b>c; c>d; d", "a", List({"c"}), {"b"}, {}},
    {"long cycle", "a>b; b>c; c>d; d>a", "c", nullptr, {"d", "a", "b", "c"}, {}},
    {"repeated dependency in a record is kept", "a>b,b; b>c; c", "a", nullptr, {"b", "b", "c"}, {}},
    {"repeated unknown is logged per visit", "a>x,x", "a", nullptr, {"x", "x"}, {"x", "x"}},
};

TEST_F(AssetBundleMapTest, GetDependencyAllFollowsTheExamples) {
  for (const auto& c : kClosureCases) {
    SCOPED_TRACE(c.label);
    AssetBundleMap map = MakeMap(c.shape);
    // The list is shared with the caller, so the closure must not add found names to it; this copy
    // is compared afterwards.
    Names before = c.exclusion ? *c.exclusion : Names{};
    log.Clear();
    EXPECT_EQ(map.GetDependencyAll(c.call, c.exclusion), c.expected);
    Names lines;
    for (const auto& n : c.errors) lines.push_back(n + kMissing);
    EXPECT_EQ(log.Lines(engine::LogLevel::Error), lines);
    EXPECT_EQ(log.Entries().size(), lines.size());
    if (c.exclusion) {
      EXPECT_EQ(*c.exclusion, before);
    }
  }
}

// The closure as written out level by level: fresh lists per call, linear
// lookups. The map's own version must agree with it on any map.
Names ReferenceClosure(const AssetBundleMap& map, const std::string& name, const Names* exclusion,
                       Names& errors) {
  Names r;
  const Data* entry = nullptr;
  for (const auto& e : map.assetBundleData)
    if (e->name == name) {
      entry = e.get();
      break;
    }
  if (!entry) {
    errors.push_back(name);
    return r;
  }
  if (!entry->dependency || entry->dependency->empty()) return r;
  // Filters against the exclusion alone, so a name that occurs twice in this record is kept twice.
  Names d;
  for (const auto& n : *entry->dependency)
    if (!exclusion || std::find(exclusion->begin(), exclusion->end(), n) == exclusion->end()) d.push_back(n);
  r = d;
  for (const auto& n : d) {
    // Names found so far, siblings included, are closed to the next level. In "a>b,c; b>d; c>d; d"
    // r is b, c, d by the time c is visited, so d is not added again. The exclusion grows with
    // each level that finds new names, so a cycle runs out and the recursion ends.
    Names x = r;
    if (exclusion) x.insert(x.end(), exclusion->begin(), exclusion->end());
    Names sub = ReferenceClosure(map, n, &x, errors);
    r.insert(r.end(), sub.begin(), sub.end());
  }
  return r;
}

TEST_F(AssetBundleMapTest, GetDependencyAllAgreesWithTheLevelByLevelClosureOnRandomMaps) {
  // The fixed seed gives the same maps on each run: the standard defines the sequence of mt19937,
  // and plain % avoids distributions that differ between libraries.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    int size = 1 + static_cast<int>(rng() % 40);
    int universe = size + 5;  // some names have no entry
    AssetBundleMap map;
    for (int i = 0; i < size; ++i) {
      // Names are drawn with repeats, so a map can hold two records of one name, of which the
      // first must win.
      auto e = std::make_shared<Data>(Tag("n", rng() % universe), false, "p");
      // About one record in five keeps a null list; the others get 0 to 4 names, so empty lists
      // occur too.
      if (rng() % 5) {
        e->dependency = std::make_shared<Names>();
        int deps = static_cast<int>(rng() % 5);
        for (int k = 0; k < deps; ++k) e->dependency->push_back(Tag("n", rng() % universe));
      }
      map.assetBundleData.push_back(e);
    }
    std::string start = Tag("n", rng() % universe);
    std::shared_ptr<const Names> exclusion;
    if (rng() % 2) {
      Names ex;
      for (int k = static_cast<int>(rng() % 4); k > 0; --k) ex.push_back(Tag("n", rng() % universe));
      exclusion = List(ex);
    }
    Names errors;
    Names expected = ReferenceClosure(map, start, exclusion.get(), errors);
    log.Clear();
    ASSERT_EQ(map.GetDependencyAll(start, exclusion), expected) << "round " << round;
    Names lines;
    for (const auto& n : errors) lines.push_back(n + kMissing);
    ASSERT_EQ(log.Lines(engine::LogLevel::Error), lines) << "round " << round;
  }
}

TEST_F(AssetBundleMapTest, GetDependencyAllSurvivesALongChain) {
  AssetBundleMap map;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    auto e = std::make_shared<Data>(Tag("b", i), false, "p");
    // Record i depends on i + 1, and the last one, b99999, on b0 again, so the closure is b1 to
    // b99999 and then b0. One stack frame per level would mean 100000 nested calls, and copying
    // the lists at each level, as ReferenceClosure does, would take quadratic time.
    e->AddDependendcy(Tag("b", (i + 1) % n));
    map.assetBundleData.push_back(e);
  }
  Names all = map.GetDependencyAll("b0", nullptr);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(all.front(), "b1");
  EXPECT_EQ(all.back(), "b0");
  EXPECT_TRUE(log.Entries().empty());
}

// --- Lookups ----------------------------------------------------------------

TEST_F(AssetBundleMapTest, LookupsOnAnEmptyMapFindNothing) {
  AssetBundleMap map;
  EXPECT_FALSE(map.GetPath("a"));
  EXPECT_FALSE(map.GetDependency("a"));
  EXPECT_FALSE(map.ABExists("a", "h"));
  map.SetABHash("a", "h");
  EXPECT_TRUE(map.assetBundleData.empty());
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AssetBundleMapTest, LookupsUseTheFirstEntryWithTheExactName) {
  AssetBundleMap map = MakeMap("a>b; c; a>d");
  // MakeMap gives both "a" records the same path, so the second is changed to show which one is
  // found.
  map.assetBundleData[2]->path = "second";
  EXPECT_EQ(map.GetPath("a"), "path/a");
  EXPECT_EQ(map.GetPath("A"), std::nullopt);
  EXPECT_EQ(map.GetPath(std::nullopt), std::nullopt);
  // A null result stands both for a record without a list and for a name that is not in the map.
  EXPECT_EQ(map.GetDependency("c"), nullptr);
  EXPECT_EQ(map.GetDependency("zz"), nullptr);
  EXPECT_EQ(map.GetDependency(std::nullopt), nullptr);
}

TEST_F(AssetBundleMapTest, GetDependencyHandsOutTheRecordsOwnList) {
  AssetBundleMap map = MakeMap("a>b");
  auto list = map.GetDependency("a");
  ASSERT_TRUE(list);
  EXPECT_EQ(list.get(), map.assetBundleData[0]->dependency.get());
  // The list is shared, not copied: adding through the returned pointer changes what the map
  // answers next.
  list->push_back("c");
  EXPECT_EQ(map.GetDependencyAll("a", nullptr), (Names{"b", "c"}));
}

TEST_F(AssetBundleMapTest, ABExistsMatchesOnlyTheRecordedHash) {
  AssetBundleMap map = MakeMap("a; b");
  EXPECT_FALSE(map.ABExists("a", "h1"));
  // A record without a hash does not match an empty one.
  EXPECT_FALSE(map.ABExists("a", ""));
  map.SetABHash("a", "h1");
  EXPECT_TRUE(map.ABExists("a", "h1"));
  EXPECT_FALSE(map.ABExists("a", "H1"));
  EXPECT_FALSE(map.ABExists("a", std::nullopt));
  EXPECT_FALSE(map.ABExists(std::nullopt, "h1"));
  EXPECT_FALSE(map.ABExists("b", "h1"));
  map.SetABHash("A", "other");  // differs only in case: no change
  EXPECT_TRUE(map.ABExists("a", "h1"));
  map.SetABHash("a", std::nullopt);
  EXPECT_FALSE(map.ABExists("a", "h1"));
  EXPECT_FALSE(map.assetBundleData[0]->hash);
}

TEST_F(AssetBundleMapTest, AddDependendcyStoresEachNameOnce) {
  Data d("a", false, "p");
  EXPECT_FALSE(d.dependency);
  d.AddDependendcy("b");
  // Names compare exactly: a leading blank or another case makes a new name, and just the second
  // plain "b" is dropped.
  d.AddDependendcy(" b");
  d.AddDependendcy("b");
  d.AddDependendcy("B");
  EXPECT_EQ(*d.dependency, (Names{"b", " b", "B"}));
  EXPECT_FALSE(d.hash);
}

// --- Refresh ----------------------------------------------------------------

TEST_F(AssetBundleMapTest, RefreshReportsEveryDuplicatedNameAndKeepsTheOrder) {
  // u occurs three times and r twice, which gives one line each, started by a line feed. The
  // duplicates are reported before any sorting, so the order is unchanged and no sort message is
  // logged.
  AssetBundleMap map = MakeMap("u; r; u; r; u");
  try {
    map.Refresh();
    FAIL() << "no exception";
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()), "\nu가 3개 존재합니다.\nr가 2개 존재합니다.");
  }
  EXPECT_EQ(NamesOf(map), (Names{"u", "r", "u", "r", "u"}));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AssetBundleMapTest, RefreshPutsBuiltInFirstThenSortsByName) {
  AssetBundleMap map = MakeMap("b; a; c");
  // c comes last by name, so finding it in front shows that the built-in flag is compared first.
  map.assetBundleData[2]->builtIn = true;
  map.Refresh();
  EXPECT_EQ(NamesOf(map), (Names{"c", "a", "b"}));
  EXPECT_EQ(log.Texts(), Names{"## Sort ABMap Complete!!"});
  EXPECT_EQ(log.Lines(engine::LogLevel::Info), Names{"## Sort ABMap Complete!!"});
}

TEST_F(AssetBundleMapTest, RefreshOnAnEmptyMapWritesNothing) {
  AssetBundleMap map;
  map.Refresh();
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AssetBundleMapTest, RefreshOnOneEntryStillLogs) {
  // A single record needs no reordering, but the message is still written, unlike for the empty
  // map.
  AssetBundleMap map = MakeMap("a");
  map.Refresh();
  EXPECT_EQ(log.Texts(), Names{"## Sort ABMap Complete!!"});
}

struct CollationCase {
  const char* culture;
  Names input, expected;
};

TEST_F(AssetBundleMapTest, RefreshSortsWithTheCurrentCulturesCollation) {
  // The same three names sort differently by culture: Swedish puts ä after z, while en_US keeps it
  // next to a.
  const CollationCase cases[] = {
      {"en_US", {"b", "Ac", "ab"}, {"ab", "Ac", "b"}},  // not byte order, which puts "Ac" first
      {"en_US", {"zebra", "äpple", "apple"}, {"apple", "äpple", "zebra"}},
      {"sv_SE", {"zebra", "äpple", "apple"}, {"apple", "zebra", "äpple"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.culture);
    engine::text::SetCurrentCulture(c.culture);
    AssetBundleMap map;
    for (const auto& n : c.input) map.assetBundleData.push_back(std::make_shared<Data>(n, false, "p"));
    map.Refresh();
    EXPECT_EQ(NamesOf(map), c.expected);
  }
}

TEST_F(AssetBundleMapTest, AbsentEntriesAreSkippedByLookupsAndRejectedByRefresh) {
  AssetBundleMap map = MakeMap("b; a");
  // The null goes between b and a, so the lookup has to step over it to reach a, and Refresh has
  // to raise before it moves anything.
  map.assetBundleData.insert(map.assetBundleData.begin() + 1, nullptr);
  EXPECT_EQ(map.GetPath("a"), "path/a");
  EXPECT_THROW(map.Refresh(), engine::NullReferenceError);
  EXPECT_EQ(map.assetBundleData[0]->name, "b");
  EXPECT_EQ(map.assetBundleData[1], nullptr);
  EXPECT_TRUE(log.Entries().empty());
}

// --- Stored form --------------------------------------------------------------

TEST_F(AssetBundleMapTest, StoredFormKeepsEveryFieldAndEveryAbsentValue) {
  // The three records cover the absent values between them: a has names and the flag, b an empty
  // list and a hash, c a null list and no path.
  AssetBundleMap map = MakeMap("a>b,c; b>; c");
  map.assetBundleData[0]->builtIn = true;
  map.SetABHash("b", "hash-b");
  map.assetBundleData[2]->path.reset();

  std::string text = engine::WriteDataAsset(map);
  auto back = engine::ReadDataAsset<AssetBundleMap>(text, "AssetBundleMap.asset");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->assetBundleData.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Data& want = *map.assetBundleData[i];
    const Data& got = *back->assetBundleData[i];
    SCOPED_TRACE(*want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.builtIn, want.builtIn);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.hash, want.hash);
    // Tells a null list from an empty one, and stops before the dereference below if they differ.
    ASSERT_EQ(static_cast<bool>(got.dependency), static_cast<bool>(want.dependency));
    if (want.dependency) {
      EXPECT_EQ(*got.dependency, *want.dependency);
    }
  }
  // Writing the copy again must give the same text, so the stored form does not drift over
  // repeated saves.
  EXPECT_EQ(engine::WriteDataAsset(*back), text);
}

// An explicit null list is refused, but a missing key is accepted and leaves the list empty.
TEST_F(AssetBundleMapTest, StoredFormWithoutAListIsRejected) {
  EXPECT_THROW(engine::ReadDataAsset<AssetBundleMap>(R"({"$type":"AssetBundleMap","assetBundleData":null})", "m"),
               engine::FormatError);
  auto empty = engine::ReadDataAsset<AssetBundleMap>(R"({"$type":"AssetBundleMap"})", "m");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->assetBundleData.empty());
}

}  // namespace
