/*
 * Runs LoadABMap on real abMap.csv files in a temporary data folder and compares the records, the
 * log and the exception with what is expected. Cases are raw bytes, so encodings and line ends are
 * tested as stored, and Describe turns records into short strings. The fixture points the
 * process-wide application facts at the folder. Starting from a map with an older record shows
 * that a load which reads the table drops earlier content, while one that cannot open it keeps
 * that content.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "content/AssetBundleMap.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Utilities::AssetBundleMap;
using Data = AssetBundleMap::AssetBundleData;
using Names = std::vector<std::string>;

const std::string kSorted = "## Sort ABMap Complete!!";
const std::string kNameError = "애셋번들명은 소문자로 이루어져야합니다 : ";
// The offending text follows either message; this form also starts with the name of the record, as
// in "a" + kDepError + "C".
const std::string kDepError = "의 dependency한 애셋번들명은 소문자로 이루어져야합니다 : ";

// Writes code units, not code points, so surrogate pairs must already be in a UTF-16 text. For
// U+00E4 as char16_t the bytes are E4 00 in little endian and 00 E4 in big endian.
template <class Char>
std::string Encode(std::basic_string_view<Char> text, bool littleEndian, std::string mark) {
  std::string out = std::move(mark);
  for (Char c : text) {
    auto v = static_cast<std::uint32_t>(c);
    for (std::size_t i = 0; i < sizeof(Char); ++i) {
      std::size_t shift = littleEndian ? i : sizeof(Char) - 1 - i;
      out.push_back(static_cast<char>((v >> (8 * shift)) & 0xFF));
    }
  }
  return out;
}

// One record as "name|deps|flag|path"; deps "-" when absent, else joined by "/".
std::string Describe(const Data& d) {
  std::string deps = "-";
  if (d.dependency) {
    // An empty list prints as nothing between the bars, which keeps it apart from the "-" of a
    // null one.
    deps.clear();
    for (std::size_t i = 0; i < d.dependency->size(); ++i) deps += (i ? "/" : "") + (*d.dependency)[i];
  }
  // The "|#" suffix appears when a hash is set, so a match with a text lacking it also proves that
  // there is no hash.
  return d.name.value_or("<absent>") + "|" + deps + "|" + (d.builtIn ? "T" : "F") + "|" +
         d.path.value_or("<absent>") + (d.hash ? "|#" : "");
}

Names Describe(const AssetBundleMap& map) {
  Names out;
  for (const auto& e : map.assetBundleData) out.push_back(Describe(*e));
  return out;
}

class LoadABMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sort after a load follows the current culture, so it is fixed here.
    engine::text::SetCurrentCulture("en_US");
    engine::AppFacts facts;
    facts.dataPath = root_.string();
    engine::Application::SetFacts(facts);
  }
  void TearDown() override { engine::Application::SetFacts(engine::AppFacts{}); }

  fs::path Table() const { return root_ / "Resources" / "Editor" / "abMap.csv"; }
  void WriteTable(const std::string& bytes) {
    fs::create_directories(Table().parent_path());
    std::ofstream(Table(), std::ios::binary) << bytes;
  }

  // A map that already holds one record, so a load shows what it keeps.
  static AssetBundleMap Earlier() {
    AssetBundleMap map;
    map.assetBundleData.push_back(std::make_shared<Data>("old", false, "old-path"));
    return map;
  }

  testsupport::TempDir tmp_{"abmap"};
  const fs::path root_ = tmp_.path();
  engine::CapturingLogSink log;
};

// Format and Duplicate compare the message text; Index checks the exception type alone.
enum class Outcome { Loaded, Format, Index, Duplicate };

struct LoadCase {
  const char* label;
  std::string bytes;
  Outcome outcome;
  std::string message;  // exact text for Format and Duplicate
  Names records;        // the list afterwards, in order
};

// A successful load puts built-in records first and then sorts by name, so d with TRUE ends up
// before a, b and c. A failing load is not sorted and keeps the lines already read, in file order;
// duplicates are found after the last line, so all five remain. The name is checked before the
// column count, so "B" alone is a format error. The literal is split after the UTF-8 mark because
// a hex escape would take the "a" as another digit, and marks holding zero bytes are given their
// length.
const LoadCase kCases[] = {
    {"sorted after the load, last line feed skipped",
     "b,,FALSE,pb\na,b/c,TRUE, pa \nc,,,pc\n",
     Outcome::Loaded,
     "",
     {"a|b/c|T|pa", "b|-|F|pb", "c|-|F|pc"}},
    {"utf-8 mark dropped", "\xEF\xBB\xBF" "a,,TRUE,p\n", Outcome::Loaded, "", {"a|-|T|p"}},
    {"utf-16 little endian", Encode<char16_t>(u"ä,b,TRUE,p\u00e9\nb,,,q", true, "\xFF\xFE"), Outcome::Loaded, "",
     {"ä|b|T|pé", "b|-|F|q"}},
    {"utf-16 big endian", Encode<char16_t>(u"ä,b,TRUE,p\u00e9\nb,,,q", false, "\xFE\xFF"), Outcome::Loaded, "",
     {"ä|b|T|pé", "b|-|F|q"}},
    {"utf-32 little endian", Encode<char32_t>(U"a,\U0001F600,,p\n", true, std::string("\xFF\xFE\0\0", 4)),
     Outcome::Loaded, "", {"a|\xF0\x9F\x98\x80|F|p"}},
    {"utf-32 big endian", Encode<char32_t>(U"a,,,p\n", false, std::string("\0\0\xFE\xFF", 4)), Outcome::Loaded, "",
     {"a|-|F|p"}},
    {"cr lf ends leave no carriage return in the path", "b,a,TRUE,pb\r\na,,FALSE,pa\r\n", Outcome::Loaded, "",
     {"b|a|T|pb", "a|-|F|pa"}},
    {"cr lf with more columns keeps the flag", "a,,TRUE,p,x\r\n", Outcome::Loaded, "", {"a|-|T|p"}},
    {"a lone carriage return fails the name check", "a,,,p\r\n\r\nb,,,q\r\n", Outcome::Format, kNameError + "\r",
     {"a|-|F|p"}},
    {"blank lines skipped, no final line feed", "\n\nb,,,p\n\n\na,,,q", Outcome::Loaded, "",
     {"a|-|F|q", "b|-|F|p"}},
    {"white space only line is a record", "a,,,p\n   \n", Outcome::Format, kNameError + "   ", {"a|-|F|p"}},
    {"empty first column gives an empty name", ",,,p\n", Outcome::Loaded, "", {"|-|F|p"}},
    {"upper case name names column 0 and keeps earlier lines unsorted", "b,,,p\na,,,q\nC,x,,r\n", Outcome::Format,
     kNameError + "C", {"b|-|F|p", "a|-|F|q"}},
    {"leading blank in a name", "b,,,p\n a,,,q\n", Outcome::Format, kNameError + " a", {"b|-|F|p"}},
    {"trailing blank in a name", "a ,,,q\n", Outcome::Format, kNameError + "a ", {}},
    {"vertical tab is white space", "\va,,,q\n", Outcome::Format, kNameError + "\va", {}},
    {"unit separator is not white space", "a\x1f,,,q\n", Outcome::Loaded, "", {"a\x1f|-|F|q"}},
    {"no-break space is white space", "a\xC2\xA0,,,q\n", Outcome::Format, kNameError + "a\xC2\xA0", {}},
    {"one-column line is an index error", "a,,,p\nb\n", Outcome::Index, "", {"a|-|F|p"}},
    {"three-column line is an index error", "b,c,TRUE\n", Outcome::Index, "", {}},
    {"bad name wins over a short line", "B\n", Outcome::Format, kNameError + "B", {}},
    {"slash only dependency column creates no list", "a,/,,p\nb,,,q\n", Outcome::Loaded, "",
     {"a|-|F|p", "b|-|F|q"}},
    {"repeated dependency stored once", "a,b//c/b/,,p\n", Outcome::Loaded, "", {"a|b/c|F|p"}},
    {"upper case dependency", "z,,,p\na,b/C,,p\n", Outcome::Format, "a" + kDepError + "C", {"z|-|F|p"}},
    {"dependency with a blank", "a,b/ c,,p\n", Outcome::Format, "a" + kDepError + " c", {}},
    {"only exact TRUE is built in", "a,,true,p\nb,,True,p\nc,, TRUE,p\nd,,TRUE,p\n", Outcome::Loaded, "",
     {"d|-|T|p", "a|-|F|p", "b|-|F|p", "c|-|F|p"}},
    {"duplicates: every line read, then the duplicate error", "a,,,p\nb,,,q\na,,,r\nb,,,s\na,,,t\n",
     Outcome::Duplicate, "\na가 3개 존재합니다.\nb가 2개 존재합니다.",
     {"a|-|F|p", "b|-|F|q", "a|-|F|r", "b|-|F|s", "a|-|F|t"}},
    {"empty file", "", Outcome::Loaded, "", {}},
};

TEST_F(LoadABMapTest, ReadsTheTable) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteTable(c.bytes);
    // None of the cases lists this "old" record, so it has to be gone afterwards, even when the
    // load fails on its first line.
    AssetBundleMap map = Earlier();
    auto* list = &map.assetBundleData;
    log.Clear();
    switch (c.outcome) {
      case Outcome::Loaded:
        EXPECT_NO_THROW(map.LoadABMap());
        break;
      case Outcome::Format:
        try {
          map.LoadABMap();
          // ADD_FAILURE does not leave the test, so the record and log checks below still run for
          // this case.
          ADD_FAILURE() << "no exception";
        } catch (const engine::FormatError& e) {
          EXPECT_EQ(std::string(e.what()), c.message);
        }
        break;
      case Outcome::Index:
        EXPECT_THROW(map.LoadABMap(), engine::IndexError);
        break;
      case Outcome::Duplicate:
        try {
          map.LoadABMap();
          ADD_FAILURE() << "no exception";
        } catch (const engine::Error& e) {
          EXPECT_EQ(std::string(e.what()), c.message);
        }
        break;
    }
    EXPECT_EQ(&map.assetBundleData, list);
    EXPECT_EQ(Describe(map), c.records);
    // The sort message belongs to a load that succeeds and has records; the empty file and the
    // failing cases must log nothing.
    bool sorted = c.outcome == Outcome::Loaded && !c.records.empty();
    EXPECT_EQ(log.Texts(), sorted ? Names{kSorted} : Names{});
  }
}

TEST_F(LoadABMapTest, AMissingTableKeepsTheEarlierContent) {
  AssetBundleMap map = Earlier();
  // No table was written, so the load fails before the earlier records are dropped.
  EXPECT_THROW(map.LoadABMap(), engine::IOError);
  EXPECT_EQ(Describe(map), Names{"old|-|F|old-path"});
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(LoadABMapTest, AFolderInPlaceOfTheTableKeepsTheEarlierContent) {
  // A folder with the table's name exists but cannot be read as a file, which has to end the same
  // way as a missing table.
  fs::create_directories(Table());
  AssetBundleMap map = Earlier();
  EXPECT_THROW(map.LoadABMap(), engine::IOError);
  EXPECT_EQ(Describe(map), Names{"old|-|F|old-path"});
}

TEST_F(LoadABMapTest, ALoadReplacesEveryRecordAndTheirHashes) {
  WriteTable("a,,,p\n");
  AssetBundleMap map;
  map.LoadABMap();
  // The second load brings a record of the same name; the hash must not carry over to it.
  map.SetABHash("a", "h");
  WriteTable("a,,,p2\nb,a,,q\n");
  map.LoadABMap();
  EXPECT_EQ(Describe(map), (Names{"a|-|F|p2", "b|a|F|q"}));
}

}  // namespace
