// A packed resource with a number out of range or nested past the limit is
// one FormatError naming its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/assets/Resources.h"
#include "engine/base/errors.h"
#include "support/TempDir.h"

namespace {

// Declares neither "scale" nor "x", the keys that carry the bad values below, so the errors must
// come from parsing the text and not from filling a field.
struct Counted : engine::DataAsset {
  static constexpr std::string_view kAssetType = "Counted";
  std::int32_t count = 0;
  static auto JsonFields() { return std::tuple{engine::json::Field("count", &Counted::count)}; }
};

}  // namespace

TEST(DataAssetLimits, ResourceErrorsNameTheFile) {
  testsupport::TempDir tmp("starthost-resource-limits");
  engine::AppFacts facts;
  facts.dataPath = tmp.path().string();
  engine::Application::SetFacts(facts);
  std::filesystem::create_directories(tmp.path() / "Resources");
  constexpr std::string_view kPrefix = R"({"$type": "Counted", "x": )";
  // The outer object is level 1, so the first bracket opens level 2 and the 512th opens level 513,
  // the first one past the limit. The prefix is 26 bytes long, which puts that bracket at byte 26
  // + 511 = 537, counted from 0.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"$type": "Counted", "count": 1, "scale": -1e400})",
       "number out of range: [json.exception.out_of_range.406] number overflow parsing '-1e400'"},
      {std::string(kPrefix) + std::string(600, '[') + std::string(600, ']') + "}",
       "JSON nested deeper than 512 levels at byte " + std::to_string(kPrefix.size() + 511)},
  };
  auto file = (tmp.path() / "Resources" / "Counted.asset.json").string();
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(reason);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    try {
      engine::Resources::Load<Counted>("Counted");
      ADD_FAILURE() << "loaded";
    } catch (const engine::FormatError& e) {
      EXPECT_EQ(std::string(e.what()), file + ": " + reason);
    }
  }
  engine::Application::SetFacts({});
}
