#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/PlayerRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

class Player : public ::testing::Test {
 protected:
  testsupport::PlayerOutcome Start(const std::vector<std::string>& args) { return testsupport::RunPlayer(args, dir_); }
  // A package of the given first scene text.
  std::string MakePackage(const std::string& appJson, const std::string& bootScene) {
    auto app = dir_ / "app";
    fs::create_directories(app / "Scenes");
    std::ofstream(app / "app.json") << appJson;
    std::ofstream(app / "Scenes" / "DontDestroyOnLoadScene.scene.json") << bootScene;
    return app.string();
  }
  std::string Sample() const { return std::string(STARTHOST_BUILD_DIR) + "/examples/app"; }
  std::string Data() const { return (dir_ / "data").string(); }

  testsupport::TempDir tmp_{"starthost-player"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(Player, RunsTheSamplePackageUntilTheStartSceneHasLoaded) {
  auto r = Start({"--app", Sample(), "--data", Data(), "--exit-on-scene", "StartScene", "--fps", "200"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_directory(Data()));
}

TEST_F(Player, HelpAndVersionExitZero) {
  auto v = Start({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "starthost 0.1.0\n");
  auto h = Start({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("--exit-on-scene"), std::string::npos);
}

TEST_F(Player, BadOptionsAndBrokenPackagesExitTwoWithAClearLine) {
  auto missing = Start({"--app", (dir_ / "none").string(), "--data", Data()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "error: cannot run the application package: cannot read application package file " +
                             (dir_ / "none" / "app.json").string() + "\n");

  auto app = MakePackage(R"({"version": "1.2.3"})", "{}");
  auto broken = Start({"--app", app, "--data", Data()});
  EXPECT_EQ(broken.code, 2);
  EXPECT_EQ(broken.err, "error: cannot run the application package: " + app +
                            "/app.json: \"identifier\" must be a string\n");

  auto missingCa = Start({"--app", Sample(), "--data", Data(), "--ca-file", (dir_ / "none.pem").string()});
  EXPECT_EQ(missingCa.code, 2);
  EXPECT_EQ(missingCa.err.rfind("error: cannot use --ca-file: cannot read CA file " + (dir_ / "none.pem").string() + ": ", 0), 0u)
      << missingCa.err;
  std::ofstream(dir_ / "empty.pem") << "no certificate here\n";
  auto emptyCa = Start({"--app", Sample(), "--data", Data(), "--ca-file", (dir_ / "empty.pem").string()});
  EXPECT_EQ(emptyCa.code, 2);
  EXPECT_EQ(emptyCa.err, "error: cannot use --ca-file: no certificate in CA file " + (dir_ / "empty.pem").string() + "\n");

  auto noApp = Start({"--fps", "10"});
  EXPECT_EQ(noApp.code, 2);
  auto badFps = Start({"--app", Sample(), "--fps", "0"});
  EXPECT_EQ(badFps.code, 2);
}

TEST_F(Player, BrokenFirstSceneExitsOne) {
  auto app = MakePackage(R"({"version": "1.2.3", "identifier": "x.y"})", R"({"objects": 5})");
  auto r = Start({"--app", app, "--data", Data(), "--fps", "200"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: SceneManager: scene \"DontDestroyOnLoadScene\" not loaded: " + app +
                       "/Scenes/DontDestroyOnLoadScene.scene.json: objects: expected a list, got integer\n"
                       "error: cannot start: the first scene \"DontDestroyOnLoadScene\" did not load\n");
}

TEST_F(Player, MaxFramesExitsThree) {
  auto r = Start({"--app", Sample(), "--data", Data(), "--max-frames", "4", "--fps", "200"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "error: stopped after 4 frames (--max-frames)\n");
}

TEST_F(Player, ListsActiveButtonsAndPressesScriptedOnesInOrder) {
  auto app = MakePackage(R"({"version": "1.2.3", "identifier": "x.y"})", R"({"objects": [
      {"id": 1, "name": "OkButton", "components": [{"type": "Button"}]},
      {"id": 2, "name": "Label", "parent": 1, "components": [{"type": "Text", "fields": {"text": "同意"}}]},
      {"id": 3, "name": "CloseButton", "components": [{"type": "Button"}]}]})");
  auto r = Start({"--app", app, "--data", Data(), "--fps", "200", "--max-frames", "5", "--press", "CloseButton",
                  "--press", "OkButton", "--press", "Missing"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out,
            "buttons:\n"
            "  [1] OkButton: 同意\n"
            "  [2] CloseButton\n"
            "pressed: CloseButton\n"
            "pressed: OkButton\n");
}
