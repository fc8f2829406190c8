// abMap.csv bytes that are not valid UTF-8 are decoded as a text reader
// decodes them: each ill-formed sequence (its longest valid prefix) becomes
// one U+FFFD, so names carry no raw bytes and the case checks see real text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/AssetBundleMap.h"
#include "engine/app/Application.h"
#include "engine/base/text.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Utilities::AssetBundleMap;

namespace {

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

struct TextCase {
  const char* label;
  std::string bytes;    // the name column as stored
  std::string decoded;  // the name as loaded
};

// Googletest prints parameters through this; without it a failure would show the struct as raw
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

// Two cases traced: in E2 82 z the first two bytes begin a valid three-byte sequence, so together
// they become one U+FFFD. In ED A0 80 the A0 cannot follow ED, so ED is replaced alone and the two
// continuation bytes one by one, which gives three.
const TextCase kCases[] = {
    {"lone continuation byte", "a\x80z", "a" + kR + "z"},
    {"byte never valid", "a\xFFz", "a" + kR + "z"},
    {"two-byte lead at the end", "a\xC3", "a" + kR},
    {"three-byte sequence cut short is one replacement", "a\xE2\x82z", "a" + kR + "z"},
    {"four-byte sequence cut short is one replacement", "a\xF0\x9F\x98z", "a" + kR + "z"},
    {"overlong form: each byte", "a\xC0\xAFz", "a" + kR + kR + "z"},
    {"surrogate code point: each byte", "a\xED\xA0\x80z", "a" + kR + kR + kR + "z"},
    {"past U+10FFFF: each byte", "a\xF4\x90\x80\x80z", "a" + kR + kR + kR + kR + "z"},
    {"valid text is kept", "\xC3\xA4\xF0\x9F\x98\x80", "\xC3\xA4\xF0\x9F\x98\x80"},
    {"the replacement character itself is kept", "a" + kR, "a" + kR},
};

// One fixture serves both the TEST_P and the TEST_F cases; those declared with TEST_F have no
// parameter and must not call GetParam.
class AssetBundleMapText : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override {
    engine::text::SetCurrentCulture("en_US");
    engine::AppFacts facts;
    facts.dataPath = tmp_.path().string();
    engine::Application::SetFacts(facts);
    fs::create_directories(Table().parent_path());
  }
  void TearDown() override { engine::Application::SetFacts(engine::AppFacts{}); }
  fs::path Table() const { return tmp_.path() / "Resources" / "Editor" / "abMap.csv"; }
  void WriteTable(const std::string& bytes) const { std::ofstream(Table(), std::ios::binary) << bytes; }

  testsupport::TempDir tmp_{"abmap-text"};
};

}  // namespace

TEST_P(AssetBundleMapText, InvalidUtf8IsReplacedInEveryColumn) {
  const auto& c = GetParam();
  // The same bytes go into name, dependency and path. The dependency column adds "/b", so the list
  // must hold the decoded name and then b.
  WriteTable(c.bytes + "," + c.bytes + "/b,TRUE,p" + c.bytes + "\n");
  AssetBundleMap map;
  ASSERT_NO_THROW(map.LoadABMap());
  ASSERT_EQ(map.assetBundleData.size(), 1u);
  const auto& record = *map.assetBundleData[0];
  EXPECT_EQ(record.name, c.decoded);
  ASSERT_NE(record.dependency, nullptr);
  EXPECT_EQ(*record.dependency, (std::vector<std::string>{c.decoded, "b"}));
  EXPECT_EQ(record.path, "p" + c.decoded);
}

// Test names may hold letters, digits and underscores but no blanks, so the labels go through
// CaseName.
INSTANTIATE_TEST_SUITE_P(Bytes, AssetBundleMapText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.label); });

TEST_F(AssetBundleMapText, AnUpperCaseNameIsStillNamedAfterDecoding) {
  // The lone FF is replaced before the case check runs, so the message quotes "A" with U+FFFD and
  // not the raw byte.
  WriteTable("A\xFF,,,p\n");
  AssetBundleMap map;
  try {
    map.LoadABMap();
    ADD_FAILURE() << "loaded";
  } catch (const engine::FormatError& e) {
    EXPECT_EQ(std::string(e.what()), "애셋번들명은 소문자로 이루어져야합니다 : A" + kR);
  }
}

// The length of 14 is given because the text holds zero bytes, at which a plain literal would end:
// 2 bytes for the mark and 2 for each of six code units.
TEST_F(AssetBundleMapText, UnpairedUtf16SurrogatesAreReplacedToo) {
  // "a", U+D800 alone, then ",,,p": UTF-16 little endian after its mark.
  WriteTable(std::string("\xFF\xFE" "a\0" "\x00\xD8" ",\0" ",\0" ",\0" "p\0", 14));
  AssetBundleMap map;
  ASSERT_NO_THROW(map.LoadABMap());
  ASSERT_EQ(map.assetBundleData.size(), 1u);
  EXPECT_EQ(map.assetBundleData[0]->name, "a" + kR);
}
