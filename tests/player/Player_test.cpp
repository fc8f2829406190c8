#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

class Player : public ::testing::Test {
 protected:
  RunResult Start(const std::vector<std::string>& args) {
    std::string cmd = Quote(std::string(STARTHOST_BUILD_DIR) + "/starthost");
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " </dev/null >" + Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    int status = std::system(cmd.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir_ / "out");
    r.err = Slurp(dir_ / "err");
    return r;
  }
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
