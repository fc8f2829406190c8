// Symbolic links inside the streaming-assets folder: a path whose resolved
// file lies outside the folder is "not found", however the link points there;
// links that stay inside read as usual, also when the folder itself is
// reached through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

enum class Outcome { Reads, Leaves, Unresolved };

struct LinkCase {
  const char* path;
  Outcome outcome;
  const char* text = "";  // what Reads gives
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.path; }

const LinkCase kCases[] = {
    {"up.txt", Outcome::Leaves},                // -> ../secret.txt
    {"absolute.txt", Outcome::Leaves},          // -> <package>/secret.txt
    {"outside/secret.txt", Outcome::Leaves},    // outside -> ..
    {"config/up/secret.txt", Outcome::Leaves},  // config/up -> ../..
    {"chain.txt", Outcome::Leaves},             // -> up.txt -> ../secret.txt
    {"loop", Outcome::Unresolved},              // -> loop
    {"dangling.txt", Outcome::Unresolved},      // -> missing.txt
    {"inside.txt", Outcome::Reads, "dev"},      // -> config/dev.json
    {"config/back.json", Outcome::Reads, "{}"},  // -> ../buildinfo.json
    {"cfg/dev.json", Outcome::Reads, "dev"},     // cfg -> config
    // Out through a link and back in: the file read lies inside.
    {"config/up/StreamingAssets/config/dev.json", Outcome::Reads, "dev"},
    {"config/dev.json", Outcome::Reads, "dev"},
};

class StreamingAssetsLinks : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override {
    // The package's folder is itself reached through a link, as an
    // installed package may be.
    fs::create_directories(real_ / "StreamingAssets" / "config");
    Write(real_ / "secret.txt", "outside");
    Write(real_ / "StreamingAssets" / "buildinfo.json", "{}");
    Write(real_ / "StreamingAssets" / "config" / "dev.json", "dev");
    fs::create_directory_symlink(real_, package_);
    auto sa = package_ / "StreamingAssets";
    fs::create_symlink("../secret.txt", sa / "up.txt");
    fs::create_symlink(real_ / "secret.txt", sa / "absolute.txt");
    fs::create_directory_symlink("..", sa / "outside");
    fs::create_directory_symlink("../..", sa / "config" / "up");
    fs::create_symlink("up.txt", sa / "chain.txt");
    fs::create_symlink("loop", sa / "loop");
    fs::create_symlink("missing.txt", sa / "dangling.txt");
    fs::create_symlink("config/dev.json", sa / "inside.txt");
    fs::create_symlink("../buildinfo.json", sa / "config" / "back.json");
    fs::create_directory_symlink("config", sa / "cfg");

    engine::StreamingAssets::ResetForTests();
    engine::AppFacts facts;
    facts.streamingAssetsPath = sa.string();
    engine::Application::SetFacts(facts);
    engine::StreamingAssets::Initialize();
  }
  void TearDown() override {
    engine::StreamingAssets::ResetForTests();
    engine::Application::SetFacts({});
  }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  testsupport::TempDir tmp_{"starthost-links"};
  const fs::path real_ = tmp_.path() / "real";
  const fs::path package_ = tmp_.path() / "package";
};

}  // namespace

TEST_P(StreamingAssetsLinks, StayInsideTheFolder) {
  const auto& c = GetParam();
  EXPECT_EQ(engine::StreamingAssets::FileExists(c.path), c.outcome == Outcome::Reads);
  switch (c.outcome) {
    case Outcome::Reads:
      EXPECT_EQ(engine::StreamingAssets::ReadAllText(c.path), c.text);
      break;
    case Outcome::Leaves:
      try {
        std::string text = engine::StreamingAssets::ReadAllText(c.path);
        ADD_FAILURE() << "read \"" << text << "\"";
      } catch (const engine::IOError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("streaming asset not found: ") + c.path);
      }
      break;
    case Outcome::Unresolved:
      EXPECT_THROW(engine::StreamingAssets::ReadAllText(c.path), engine::IOError);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, StreamingAssetsLinks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CaseName(info.param.path); });
