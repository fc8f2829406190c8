/*
 * Writes small zip archives into a temporary folder and checks how AssetBundle opens, reads and
 * releases them. An archive holds a manifest, which maps entry names to asset types, and the
 * entries themselves; the manifest is judged on opening, while an entry's content is judged only
 * when it is loaded. Open bundles are shared state: a file can be open once at a time, and its
 * scenes can be found through scene_sources until Unload or the last reference ends that. Refusals
 * come back as null, with an error line for a bad bundle and silence for an absent or already open
 * one.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/bundle/AssetBundle.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneSources.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::LogLevel;

namespace {

struct TinyAsset {
  std::string label;
  std::int32_t count = 0;
  static constexpr std::string_view kAssetType = "TinyAsset";
  static auto JsonFields() {
    return std::tuple{engine::json::Field("label", &TinyAsset::label),
                      engine::json::Field("count", &TinyAsset::count)};
  }
};

// Has a label field as TinyAsset does, so a TinyAsset's JSON would fit it; only the type name
// keeps the two apart.
struct OtherAsset {
  std::string label;
  static constexpr std::string_view kAssetType = "OtherAsset";
  static auto JsonFields() { return std::tuple{engine::json::Field("label", &OtherAsset::label)}; }
};

struct Entry {
  std::string name;
  std::string bytes;
};

// Writes a zip archive with libzip; entries are stored uncompressed so that
// a test can damage an entry's data in place.
void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& e : entries) {
    // libzip does not copy the bytes here (the last argument 0 also means it will not free them)
    // and reads them in zip_close, so entries must outlive that call.
    zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    // Without this libzip would deflate the data, and the plain-text markers searched for in the
    // damage test would not be in the file.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::string Manifest(const std::vector<std::pair<std::string, std::string>>& assets) {
  // Starts as an object so that an empty list gives {"assets": {}}; a default json value would be
  // written as null. One pair {"a", "TextAsset"} gives {"assets": {"a": "TextAsset"}}, and a
  // repeated name keeps its last type.
  nlohmann::json table = nlohmann::json::object();
  for (const auto& [name, type] : assets) table[name] = type;
  return nlohmann::json{{"assets", table}}.dump();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The length is given because the text starts with a zero byte, at which a plain C string would
// end: 3 escaped bytes, a space, "line" and the line feed make 9. The bytes also show whether a
// text asset is altered by any character conversion.
const std::string kBinaryText("\x00\x01\xff line\n", 9);
const std::string kTiny = R"({"$type": "TinyAsset", "label": "map", "count": 7})";
const std::string kScene = R"({"objects": []})";

// The reset in SetUp drops what an earlier test left open, so a test may open its files without
// finding them held.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetBundle::ResetForTests();
  }

  // A valid bundle with one asset of each kind.
  std::string WriteSample(const std::string& file = "sample") {
    auto path = (dir_ / file).string();
    // The scene is listed under its entry name but is looked up as LaunchScene, without the folder
    // and the .scene.json ending. The last entry is in the archive and not in the manifest, to
    // show that the manifest alone decides what is an asset.
    WriteZip(path, {{AssetBundle::kManifestName,
                     Manifest({{"QVGameBase.dll.bytes", "TextAsset"},
                               {"AssetBundleMap.asset", "TinyAsset"},
                               {"Scenes/LaunchScene.scene.json", "Scene"}})},
                    {"QVGameBase.dll.bytes", kBinaryText},
                    {"AssetBundleMap.asset", kTiny},
                    {"Scenes/LaunchScene.scene.json", kScene},
                    {"unlisted.txt", "not an asset"}});
    return path;
  }

  testsupport::TempDir tmp_{"starthost-bundle"};
  // Initialised from tmp_, so the order of these two members matters.
  const fs::path dir_ = tmp_.path();
};

TEST_F(BundleTest, LoadsEachKindOfAssetByNameAndType) {
  auto bundle = AssetBundle::LoadFromFile(WriteSample());
  ASSERT_NE(bundle, nullptr);
  // Three, not five: neither the manifest nor the unlisted entry counts.
  EXPECT_EQ(bundle->Assets().size(), 3u);

  auto bytes = bundle->LoadTextAssetBytes("QVGameBase.dll.bytes");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kBinaryText);

  auto map = bundle->LoadAsset<TinyAsset>("AssetBundleMap.asset");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->label, "map");
  EXPECT_EQ(map->count, 7);

  EXPECT_EQ(bundle->LoadSceneText("LaunchScene"), kScene);

  // Absent name, or an asset of another type, is absent.
  EXPECT_FALSE(bundle->LoadTextAssetBytes("missing"));
  EXPECT_FALSE(bundle->LoadTextAssetBytes("AssetBundleMap.asset"));
  EXPECT_FALSE(bundle->LoadTextAssetBytes("unlisted.txt"));
  EXPECT_EQ(bundle->LoadAsset<TinyAsset>("QVGameBase.dll.bytes"), nullptr);
  // The entry exists and its JSON has a label, but it is listed as a TinyAsset, so asking for
  // another type gives null rather than a partly filled object.
  EXPECT_EQ(bundle->LoadAsset<OtherAsset>("AssetBundleMap.asset"), nullptr);
  EXPECT_EQ(bundle->LoadAsset<TinyAsset>("missing"), nullptr);
  // Scenes answer to the short name only; the full entry name is not a second key.
  EXPECT_FALSE(bundle->LoadSceneText("Scenes/LaunchScene.scene.json"));
}

TEST_F(BundleTest, AssetsOfBytesInMemoryListsWhatTheFileWouldOpenWith) {
  auto path = WriteSample();
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto assets = AssetBundle::AssetsOf(bytes, nullptr);
  ASSERT_TRUE(assets.has_value());
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(*assets, bundle->Assets());
}

TEST_F(BundleTest, LargeTextAssetComesBackExactly) {
  std::string big(1 << 20, '\0');
  // The pattern runs 0, 131, 11, ... and repeats after 251 bytes, a prime, so blocks of a
  // power-of-two size differ from one another and a swapped or repeated block would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  auto path = (dir_ / "big").string();
  WriteZip(path, {{AssetBundle::kManifestName, Manifest({{"big.bytes", "TextAsset"}})},
                  {"big.bytes", big}});
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  auto bytes = bundle->LoadTextAssetBytes("big.bytes");
  ASSERT_TRUE(bytes);
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of a megabyte.
  EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == big);
}

struct InvalidCase {
  const char* label;
  std::vector<Entry> entries;  // empty: write raw instead
  std::string raw;
  std::string reason;  // after "AssetBundle: <path>: "
};

TEST_F(BundleTest, InvalidBundlesDoNotOpenAndSayWhy) {
  // The file "{" is one byte long, and the parser counts from 1 and reports the end of input,
  // hence byte 2. In the last case the entry names differ, but both shorten to S, and a scene
  // lookup by that name would be ambiguous.
  const std::vector<InvalidCase> cases = {
      {"not a zip", {}, "just text", "not a valid zip archive (Not a zip archive)"},
      {"empty file", {}, "", "not a valid zip archive (Not a zip archive)"},
      {"no manifest", {{"a", "x"}}, "", "no __manifest.json"},
      {"manifest not JSON",
       {{AssetBundle::kManifestName, "{"}},
       "",
       "bad manifest: malformed JSON at byte 2: [json.exception.parse_error.101] parse error at "
       "line 1, column 2: syntax error while parsing object key - unexpected end of input; "
       "expected string literal"},
      {"no assets object", {{AssetBundle::kManifestName, R"({"assets": []})"}}, "",
       "bad manifest: no \"assets\" object"},
      {"type not text", {{AssetBundle::kManifestName, R"({"assets": {"a": 1}})"}, {"a", "x"}}, "",
       "bad manifest: type of \"a\" is not a string"},
      {"missing entry", {{AssetBundle::kManifestName, Manifest({{"gone", "TextAsset"}})}}, "",
       "manifest names a missing entry \"gone\""},
      {"two scenes of one name",
       {{AssetBundle::kManifestName, Manifest({{"A/S.scene.json", "Scene"}, {"B/S.scene.json", "Scene"}})},
        {"A/S.scene.json", "{}"},
        {"B/S.scene.json", "{}"}},
       "",
       "two scenes named \"S\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto path = (dir_ / "bad").string();
    // The empty file case comes through here too: no entries and an empty raw text leave a file of
    // zero bytes.
    if (c.entries.empty())
      std::ofstream(path, std::ios::binary) << c.raw;
    else
      WriteZip(path, c.entries);
    engine::CapturingLogSink log;
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    // Texts covers lines of any level and the next check counts errors, so together they prove
    // that the one line logged is an error.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"AssetBundle: " + path + ": " + c.reason});
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), 1u);
    // The same bytes checked in memory give the same reason, without a log line.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string whyNot;
    EXPECT_FALSE(AssetBundle::AssetsOf(bytes, &whyNot).has_value());
    EXPECT_EQ(whyNot, c.reason);
    // Still the single line from LoadFromFile, so AssetsOf added none.
    EXPECT_EQ(log.Texts().size(), 1u);
    // A refused file is not held: a valid bundle at that path opens afterwards.
    fs::remove(path);
  }
}

TEST_F(BundleTest, TruncatedArchiveDoesNotOpen) {
  auto path = WriteSample();
  std::string bytes = ReadAll(path);
  // The temporary stream is closed at the end of this statement, so the shortened file is complete
  // before it is opened below. A zip keeps its directory at the end, so cutting off the second
  // half loses it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
  engine::CapturingLogSink log;
  EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
  ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u);
  // Only the start is compared, which leaves libzip's own detail text open.
  EXPECT_TRUE(log.Lines(LogLevel::Error)[0].starts_with("AssetBundle: " + path + ": not a valid zip"));
}

TEST_F(BundleTest, MissingFileOrFolderIsAbsentWithoutLogLine) {
  engine::CapturingLogSink log;
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "none").string()), nullptr);
  EXPECT_EQ(AssetBundle::LoadFromFile(dir_.string()), nullptr);
  // Checks lines of any level, not only errors.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BundleTest, AlreadyOpenFileIsRefusedUntilReleased) {
  auto path = WriteSample();
  auto first = AssetBundle::LoadFromFile(path);
  ASSERT_NE(first, nullptr);
  engine::CapturingLogSink log;
  EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
  // Another spelling of the same file is the same bundle.
  fs::create_directories(dir_ / "sub");
  // The folder sub has to exist, or the path through sub/.. would not resolve and null would prove
  // nothing.
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "sub" / ".." / "sample").string()), nullptr);
  fs::create_symlink(path, dir_ / "link");
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "link").string()), nullptr);
  EXPECT_TRUE(log.Entries().empty());

  // The pointer is still held here, so it is Unload itself that frees the file for the next load.
  first->Unload(false);
  EXPECT_FALSE(first->IsLoaded());
  auto second = AssetBundle::LoadFromFile(path);
  ASSERT_NE(second, nullptr);
  // Dropping the last reference releases it as well.
  second.reset();
  EXPECT_NE(AssetBundle::LoadFromFile(path), nullptr);
}

TEST_F(BundleTest, UnloadKeepsWhatWasLoadedAndEndsLoading) {
  // Both values of the flag must behave alike. The second round opens the same path again, which
  // works only because the first round released it.
  for (bool unloadAll : {false, true}) {
    SCOPED_TRACE(unloadAll);
    auto bundle = AssetBundle::LoadFromFile(WriteSample());
    ASSERT_NE(bundle, nullptr);
    auto map = bundle->LoadAsset<TinyAsset>("AssetBundleMap.asset");
    auto bytes = bundle->LoadTextAssetBytes("QVGameBase.dll.bytes");
    bundle->Unload(unloadAll);
    // Looked at after the unload on purpose: the asset and the bytes belong to the caller and must
    // not depend on the open archive.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->label, "map");
    EXPECT_EQ(bytes->size(), kBinaryText.size());
    EXPECT_EQ(bundle->LoadAsset<TinyAsset>("AssetBundleMap.asset"), nullptr);
    EXPECT_FALSE(bundle->LoadTextAssetBytes("QVGameBase.dll.bytes"));
    bundle->Unload(unloadAll);  // a second release does nothing
  }
}

TEST_F(BundleTest, ScenesAreFoundByNameWhileOpen) {
  EXPECT_FALSE(engine::scene_sources::Find("LaunchScene"));
  auto bundle = AssetBundle::LoadFromFile(WriteSample());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(engine::scene_sources::Find("LaunchScene"), kScene);
  EXPECT_FALSE(engine::scene_sources::Find("Scenes/LaunchScene.scene.json"));
  // Unload must withdraw the scene although the bundle object lives on; further down, dropping the
  // last reference has to do the same without an Unload.
  bundle->Unload(false);
  EXPECT_FALSE(engine::scene_sources::Find("LaunchScene"));

  bundle = AssetBundle::LoadFromFile(WriteSample());
  EXPECT_TRUE(engine::scene_sources::Find("LaunchScene"));
  bundle.reset();
  EXPECT_FALSE(engine::scene_sources::Find("LaunchScene"));
}

TEST_F(BundleTest, DamagedEntryThrowsAndDamagedSceneIsLoggedNotFound) {
  auto path = (dir_ / "damaged").string();
  const std::string text = "PAYLOAD-PAYLOAD-PAYLOAD";
  WriteZip(path, {{AssetBundle::kManifestName,
                   Manifest({{"code.bytes", "TextAsset"}, {"S.scene.json", "Scene"}})},
                  {"code.bytes", text},
                  {"S.scene.json", "{\"SCENEDATA\": 1}"}});
  std::string bytes = ReadAll(path);
  // Flipping bit 0x20 turns the first P (0x50) into p (0x70), and S into s. Lengths and JSON
  // syntax stay intact, so only the stored checksum can reveal the change. Neither marker occurs
  // in the manifest, so the first match lies in the entry's data.
  for (const std::string marker : {"PAYLOAD-PAYLOAD", "SCENEDATA"}) {
    auto at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  auto bundle = AssetBundle::LoadFromFile(path);
  // Opening succeeds because the entries' data is not verified until it is read.
  ASSERT_NE(bundle, nullptr);
  try {
    bundle->LoadTextAssetBytes("code.bytes");
    FAIL() << "no IOError";
  } catch (const engine::IOError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": code.bytes: CRC error");
  }
  engine::CapturingLogSink log;
  // A lookup by scene name does not throw as the text asset did: the damage is logged and the
  // scene counts as not found. The sink is created after the first failure, so its one line
  // belongs to the scene.
  EXPECT_FALSE(engine::scene_sources::Find("S"));
  EXPECT_EQ(log.Lines(LogLevel::Error),
            std::vector<std::string>{"AssetBundle: " + path + ": S.scene.json: CRC error"});
}

TEST_F(BundleTest, MalformedDataAssetThrowsNamingBundleAndAsset) {
  auto path = (dir_ / "malformed").string();
  // The count is text where the field is an integer. The archive and the manifest are sound, so
  // the bundle opens and the fault shows on loading.
  WriteZip(path, {{AssetBundle::kManifestName, Manifest({{"m.asset", "TinyAsset"}})},
                  {"m.asset", R"({"$type": "TinyAsset", "count": "seven"})"}});
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  try {
    bundle->LoadAsset<TinyAsset>("m.asset");
    FAIL() << "no FormatError";
  } catch (const engine::FormatError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(path + ": m.asset: ")) << e.what();
  }
}

}  // namespace
