// Bundles of a broken or hostile publisher: a manifest with numbers out of
// range, deep nesting or control characters in a name, and a data asset
// with such numbers. Each is one error naming the bundle (and the asset).
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/bundle/AssetBundle.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/TestBundles.h"

namespace fs = std::filesystem;
using engine::AssetBundle;

namespace {

// The smallest data asset type: kAssetType is the text that the bundle's table and the asset's
// $type carry, and JsonFields names the one key read into value.
struct Plain {
  double value = 0;
  static constexpr std::string_view kAssetType = "Plain";
  static auto JsonFields() { return std::tuple{engine::json::Field("value", &Plain::value)}; }
};

// A zip archive of exactly these entries.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The last argument 0 leaves the bytes owned by the caller. libzip reads them in zip_close, so
    // entries must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// The object is level 1, so the 512th array opens the 513th level.
constexpr std::string_view kDeepPrefix = R"({"assets": {}, "x": )";

struct ManifestCase {
  const char* label;
  std::string manifest;
  std::string reason;
};

// gtest finds this through the argument's type and prints the label; without it a failure would
// dump the raw bytes of the struct.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.label; }

// 1e400 is well-formed JSON but exceeds the largest double, about 1.8e308. kDeepPrefix is 20
// characters long, so the 512th bracket sits at zero-based offset 20 + 511 = 531. In the last two
// rows the raw string holds a JSON escape that decodes to a real line feed; the expected reason
// shows it escaped again, which keeps the error on one line.
const ManifestCase kManifests[] = {
    {"number out of range", R"({"assets": {"a": "TextAsset"}, "n": 1e400})",
     "bad manifest: number out of range: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
    {"deep nesting", std::string(kDeepPrefix) + std::string(100000, '[') + std::string(100000, ']') + "}",
     "bad manifest: JSON nested deeper than 512 levels at byte " + std::to_string(kDeepPrefix.size() + 511)},
    {"line feed in a type's name", R"({"assets": {"a\nb": 5}})", "bad manifest: type of \"a\\nb\" is not a string"},
    {"line feed in a missing entry's name", R"({"assets": {"x\ny": "TextAsset"}})",
     "manifest names a missing entry \"x\\ny\""},
};

class AssetBundleManifestLimits : public ::testing::TestWithParam<ManifestCase> {
 protected:
  void SetUp() override { AssetBundle::ResetForTests(); }
  void TearDown() override { AssetBundle::ResetForTests(); }
  testsupport::TempDir tmp_{"starthost-bundle-limits"};
  // Built from tmp_, so it must stay declared after it.
  const std::string path_ = (tmp_.path() / "b").string();
};

}  // namespace

TEST_P(AssetBundleManifestLimits, IsOneErrorLineNamingTheBundle) {
  // Entry a is in the archive, so the first case can fail only for its number and not for a
  // missing entry.
  WriteZip(path_, {{"__manifest.json", GetParam().manifest}, {"a", "x"}});
  engine::CapturingLogSink log;
  EXPECT_EQ(AssetBundle::LoadFromFile(path_), nullptr);
  EXPECT_EQ(log.Lines(engine::LogLevel::Error), std::vector<std::string>{"AssetBundle: " + path_ + ": " + GetParam().reason});
  std::string bytes = testsupport::ReadTextFile(path_);
  std::string whyNot;
  // Bytes in memory have no path, so whyNot is the bare reason without the prefix of the log line.
  EXPECT_FALSE(AssetBundle::AssetsOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &whyNot));
  EXPECT_EQ(whyNot, GetParam().reason);
}

// gtest accepts only letters, digits and underscores in a test name, so the label, which has
// spaces, goes through CaseName.
INSTANTIATE_TEST_SUITE_P(Manifests, AssetBundleManifestLimits, ::testing::ValuesIn(kManifests),
                         [](const auto& info) { return testsupport::CaseName(info.param.label); });

TEST(AssetBundleDataAssetLimits, ErrorsNameTheBundleAndTheAsset) {
  constexpr std::string_view kAssetPrefix = R"({"$type": "Plain", "x": )";
  AssetBundle::ResetForTests();
  testsupport::TempDir tmp("starthost-bundle-limits");
  auto path = (tmp.path() / "b").string();
  testsupport::WriteBundle(path, {{"big", "Plain", R"({"$type": "Plain", "value": 1e400})"},
                                  {"deep", "Plain", std::string(kAssetPrefix) + std::string(1000, '[') +
                                                        std::string(1000, ']') + "}"}});
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  // The manifest is good here, so the faults surface only in LoadAsset. This prefix is 24
  // characters long, which puts the bracket that crosses the limit at offset 24 + 511 = 535.
  const std::pair<const char*, std::string> cases[] = {
      {"big", "number out of range: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {"deep", "JSON nested deeper than 512 levels at byte " + std::to_string(kAssetPrefix.size() + 511)},
  };
  for (const auto& [asset, reason] : cases) {
    SCOPED_TRACE(asset);
    try {
      bundle->LoadAsset<Plain>(asset);
      // Records the failure without leaving the test, so the other asset is still tried.
      ADD_FAILURE() << "loaded";
    } catch (const engine::FormatError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + asset + ": " + reason);
    }
  }
  bundle->Unload(false);
}
