/*
 * Loads typed JSON assets by bare name and checks whether the outcome is an object, null or an
 * error. The fixture points the data path at a test folder and WriteAsset places files under its
 * Resources subfolder, where Load looks for them. A missing file or another type tag is expected
 * to give null, while text that cannot be parsed or mapped raises a FormatError.
 */
#include "engine/assets/Resources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/EngineTestFolder.h"
#include "engine/base/errors.h"

namespace {

class SampleAsset : public engine::DataAsset {
 public:
  // Compared with the "$type" value in the file, case included: "sampleasset" does not match.
  static constexpr std::string_view kAssetType = "SampleAsset";
  std::optional<std::string> name;
  std::vector<std::int32_t> values;
  static auto JsonFields() {
    return std::tuple{engine::json::Field("name", &SampleAsset::name),
                      engine::json::Field("values", &SampleAsset::values)};
  }
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::AppFacts facts;
    facts.dataPath = folder_.root().string();
    engine::Application::SetFacts(facts);
  }
  void TearDown() override { engine::Application::SetFacts({}); }

  // Takes the name without its extension, as Load does, and returns the full path in the form that
  // error messages are expected to start with.
  std::string WriteAsset(const std::string& name, const std::string& text) {
    folder_.Write("Resources/" + name + ".asset.json", text);
    return (folder_.root() / "Resources" / (name + ".asset.json")).string();
  }

  EngineTestFolder folder_;
};

}  // namespace

TEST_F(ResourcesTest, LoadsByNameAndType) {
  WriteAsset("Sample", R"({"$type": "SampleAsset", "name": "n", "values": [1, 2]})");
  auto asset = engine::Resources::Load<SampleAsset>("Sample");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->name, "n");
  EXPECT_EQ(asset->values, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(ResourcesTest, MissingOrOtherTypeIsNull) {
  // Nothing has been written yet, so this is the missing-file case.
  EXPECT_EQ(engine::Resources::Load<SampleAsset>("Sample"), nullptr);
  WriteAsset("Other", R"({"$type": "OtherAsset", "name": "n"})");
  EXPECT_EQ(engine::Resources::Load<SampleAsset>("Other"), nullptr);
  WriteAsset("Untyped", R"({"name": "n"})");
  EXPECT_EQ(engine::Resources::Load<SampleAsset>("Untyped"), nullptr);
  WriteAsset("Lower", R"({"$type": "sampleasset"})");
  EXPECT_EQ(engine::Resources::Load<SampleAsset>("Lower"), nullptr);
  // A folder that bears an asset's file name counts as not found, not as a read error.
  std::filesystem::create_directories(folder_.root() / "Resources" / "Folder.asset.json");
  EXPECT_EQ(engine::Resources::Load<SampleAsset>("Folder"), nullptr);
}

TEST_F(ResourcesTest, MalformedOrMistypedResourceNamesTheFile) {
  struct Case {
    const char* text;
    const char* detail;  // what follows "<file>: "
  };
  // The first two texts fail in the parser. The third is valid JSON and fails while filling the
  // list, so its message gives the path of the second element, index 1.
  const Case cases[] = {
      {R"({"$type": "SampleAsset", )", "malformed JSON at byte "},
      {"", "malformed JSON at byte "},
      {R"({"$type": "SampleAsset", "values": [1, "x"]})", "$.values[1]: expected an integer, got string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto file = WriteAsset("Bad", c.text);
    try {
      engine::Resources::Load<SampleAsset>("Bad");
      ADD_FAILURE() << "accepted";
    } catch (const engine::FormatError& e) {
      // rfind with position 0 tests for a prefix, so the byte offset and the parser's own wording
      // after it are left open.
      EXPECT_EQ(std::string(e.what()).rfind(file + ": " + c.detail, 0), 0u) << e.what();
    }
  }
}

TEST_F(ResourcesTest, WrittenAssetLoadsBack) {
  SampleAsset asset;
  asset.name = "w";
  asset.values = {3};
  // The type tag has to come from the writer, since only name and values are set here; without it
  // Load would return null, as for "Untyped" above.
  WriteAsset("Written", engine::WriteDataAsset(asset));
  auto back = engine::Resources::Load<SampleAsset>("Written");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, "w");
  EXPECT_EQ(back->values, std::vector<std::int32_t>{3});
}
