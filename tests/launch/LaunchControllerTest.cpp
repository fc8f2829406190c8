// The launch controller: its configuration layers, its lifetime and the
// order in which the check chain starts.
#include "LaunchFixture.h"

namespace launchtest {
namespace {

class LaunchController : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    // The server has to run before a test calls WritePackage, because ConfigText copies BaseUrl()
    // into the configuration and would otherwise name the closed port.
    StartServer();
    ServeMapping("1.0.0_1=1.0.1_2\n");
    // The third field, G, equals the default packedHash of PackageOptions. No bundle is served in
    // this suite, so a chain that finishes did so with the built-in common bundle.
    ServeRecord("1.2.3", 45, "d#n#G#100");
  }
  std::string MappingLine() const { return "[DownloadVersionMapping] " + BaseUrl() + "/android/versionmapping.txt"; }
  std::string ConfigPath(const std::string& name) const { return (StreamingAssetsDir() / "config" / name).string(); }
};

TEST_F(LaunchController, MissingBuildTypeLayerIsReportedAndTheDefaultLayerServes) {
  WritePackage({.buildTypeConfig = false});
  Consent();
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - new scene loaded LaunchScene"));
  // Comparing the whole list proves two things at once: the absent layer is reported once, and no
  // other step of the launch logged an error.
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{"StreamingAssets 不存在文件 config/release.json"});
}

TEST_F(LaunchController, BuildTypeLayerOverwritesOnlyWhatItHolds) {
  WritePackage();
  // The build-type layer brings its own server list; the default layer's
  // assetBundle section stays.
  testsupport::WriteTextFile(ConfigPath("default.json"),
                             "{\"assetBundle\": {\"baseUrl\": \"" + BaseUrl() + "/bundles/{0}\"}, \"gameSvrs\": "
                             "[{\"serverMode\": \"internal-release\", \"gdVersionMappingUrl\": \"https://127.0.0.1:9/x\"}]}");
  // Both layers name the mode internal-release, but with different mapping URLs. If the default
  // list survived the merge, the mapping line checked below would show port 9 and not the test
  // server.
  testsupport::WriteTextFile(ConfigPath("release.json"), ConfigText());
  Consent();
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - new scene loaded LaunchScene"));
  EXPECT_TRUE(Logged(LogLevel::Info, MappingLine()));
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(LaunchController, RejectedLayerEndsTheCheckBeforeAnyRequest) {
  WritePackage();
  // A number where a list of servers belongs: the file is valid JSON, so it is the content of the
  // layer that gets rejected.
  testsupport::WriteTextFile(ConfigPath("release.json"), "{\"gameSvrs\": 5}");
  Consent();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
  // Waiting for the screen shows that the start scene is running; the ten further frames give a
  // wrongly continued chain time to log or send something.
  Frames(10);
  auto errors = log_.Lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("config/release.json"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("gameSvrs"), std::string::npos) << errors[0];
  EXPECT_FALSE(Logged(LogLevel::Info, MappingLine()));
  EXPECT_TRUE(ServerRequests().empty());
}

TEST_F(LaunchController, ConfigurationIsReadOncePerController) {
  WritePackage();
  Boot();  // no consent: the chain waits for us
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  auto& controller = *Controller();
  int finished = 0;
  // This call must have read both layers by the time it returns, since default.json is deleted
  // right after it.
  controller.CheckVersion([](float, std::int64_t) {}, [&] { ++finished; });
  fs::remove(ConfigPath("default.json"));  // a later check does not read again
  controller.CheckVersion([](float, std::int64_t) {}, [&] { ++finished; });
  ASSERT_TRUE(RunUntil([&] { return finished == 1; })) << "the second chain stops at the open scene bundle";
  Frames(20);
  // Both chains got as far as the mapping request, so the second one had a usable configuration
  // although its file was gone.
  EXPECT_EQ(log_.Count(LogLevel::Info, MappingLine()), 2u);
  EXPECT_FALSE(Logged(LogLevel::Error, "StreamingAssets 不存在文件 config/default.json"));
}

TEST_F(LaunchController, NoServerForTheModeStopsTheChain) {
  WritePackage({.defaultConfig = false, .buildTypeConfig = false});
  Consent();
  Boot();
  // Three errors are expected: one for each missing layer and one for the mode without a server.
  // The extra frames after the wait would reveal a fourth.
  ASSERT_TRUE(RunUntil([&] { return log_.Lines(LogLevel::Error).size() >= 3; }));
  Frames(5);
  auto errors = log_.Lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "StreamingAssets 不存在文件 config/default.json");
  EXPECT_EQ(errors[1], "StreamingAssets 不存在文件 config/release.json");
  EXPECT_NE(errors[2].find("internal-release"), std::string::npos) << errors[2];
  EXPECT_TRUE(ServerRequests().empty());
}

TEST_F(LaunchController, LowMemoryWarnsUntilTheControllerIsDestroyed) {
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  engine::Application::NotifyLowMemory();
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[Application.lowMemory] 内存不足！"), 1u);
  engine::Destroy(Controller()->gameObject());
  Frames(1);
  engine::Application::NotifyLowMemory();
  // The count runs over the whole log, so staying at 1 means the second notification added
  // nothing.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[Application.lowMemory] 内存不足！"), 1u);
}

TEST_F(LaunchController, SurvivesTheStartSceneAndKeepsTheClassWideState) {
  WritePackage();
  Consent();
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - calling UnloadSceneAsync StartScene"));
  Frames(3);
  EXPECT_FALSE(SceneLoaded("StartScene"));
  ASSERT_NE(Controller(), nullptr);
  // The controller was created in StartScene, which is unloaded by now; it lives on because it was
  // moved to the keep-alive scene.
  EXPECT_EQ(Controller()->scene(), engine::SceneManager::keepAliveScene());
  EXPECT_NE(StartController::GetAssetBundleMap(), nullptr);
  EXPECT_EQ(SceneController::GetActiveScene().name(), "LaunchScene");
}

}  // namespace
}  // namespace launchtest
