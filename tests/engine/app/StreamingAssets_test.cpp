/*
 * Exercises reading files by relative path from one fixed folder, and refusing paths that lead out
 * of it. The fixture writes a small tree, points the application facts at its StreamingAssets
 * subfolder and initializes the static store; the tests then query that store. Store and facts are
 * shared by the whole process, so both are reset after each test.
 */
#include "engine/app/StreamingAssets.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/Application.h"
#include "engine/EngineTestFolder.h"
#include "engine/base/errors.h"

class StreamingAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::StreamingAssets::ResetForTests();
    // Lies beside StreamingAssets, so the escape tests aim at a file that does exist and a refusal
    // cannot come from its absence.
    folder_.Write("secret.txt", "outside");
    folder_.Write("StreamingAssets/buildinfo.json", "{}");
    folder_.Write("StreamingAssets/config/dev.json", "dev");
    engine::AppFacts facts;
    facts.streamingAssetsPath = (folder_.root() / "StreamingAssets").string();
    engine::Application::SetFacts(facts);
    // Takes no path, so the facts must be set before this call.
    engine::StreamingAssets::Initialize();
  }
  void TearDown() override {
    engine::StreamingAssets::ResetForTests();
    engine::Application::SetFacts({});
  }
  EngineTestFolder folder_;
};

TEST_F(StreamingAssetsTest, ReadsFilesInsideTheFolder) {
  EXPECT_TRUE(engine::StreamingAssets::IsInitialized());
  EXPECT_TRUE(engine::StreamingAssets::FileExists("buildinfo.json"));
  EXPECT_TRUE(engine::StreamingAssets::FileExists("config/dev.json"));
  // Steps up once but still resolves to config/dev.json: ".." alone is no reason to refuse.
  EXPECT_TRUE(engine::StreamingAssets::FileExists("./config/../config/dev.json"));
  EXPECT_EQ(engine::StreamingAssets::ReadAllText("config/dev.json"), "dev");
  EXPECT_FALSE(engine::StreamingAssets::FileExists("config/qa.json"));
  EXPECT_THROW(engine::StreamingAssets::ReadAllText("config/qa.json"), engine::IOError);
}

TEST_F(StreamingAssetsTest, PathsLeavingTheFolderAreNotFound) {
  auto outside = (folder_.root() / "secret.txt").string();
  // config/../../secret.txt goes one level down and two up, which lands on the file beside the
  // folder. The absolute path names the same file directly.
  const std::string paths[] = {"../secret.txt", "config/../../secret.txt", "./../secret.txt", outside, "", "/"};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(engine::StreamingAssets::FileExists(path));
    EXPECT_THROW(engine::StreamingAssets::ReadAllText(path), engine::IOError);
  }
}

TEST_F(StreamingAssetsTest, FolderIsNoFile) {
  EXPECT_FALSE(engine::StreamingAssets::FileExists("config"));
  EXPECT_THROW(engine::StreamingAssets::ReadAllText("config"), engine::IOError);
  EXPECT_THROW(engine::StreamingAssets::ReadAllText("."), engine::IOError);
}

TEST_F(StreamingAssetsTest, UseBeforeInitialiseIsAnError) {
  engine::StreamingAssets::ResetForTests();
  EXPECT_FALSE(engine::StreamingAssets::IsInitialized());
  // Even the yes-or-no query throws here, so missing setup is not mistaken for a missing file.
  EXPECT_THROW(engine::StreamingAssets::FileExists("buildinfo.json"), engine::Error);
  EXPECT_THROW(engine::StreamingAssets::ReadAllText("buildinfo.json"), engine::Error);
}
