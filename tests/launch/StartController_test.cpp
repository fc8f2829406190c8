// The launch controller: its configuration layers, its lifetime, the steps
// of the chain started alone, the download's progress and abandonment, and
// game loading (which common bundle opens, the eight assemblies in order, the
// map, the built-in bundles and the scene bundle, and every failure).
#include "ChainFixture.h"

namespace launchtest {
namespace {

// The server has a record for build 1.2.3 (45) naming hash G, the same hash that the package
// carries by default. No bundle is served, so these launches run on the built-in common bundle.
class LaunchController : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    // Must come before WritePackage in the tests, because the configuration files receive the
    // server's address when they are written.
    StartServer();
    ServeMapping("1.0.0_1=1.0.1_2\n");
    ServeRecord("1.2.3", 45, "d#n#G#100");
  }
  std::string MappingLine() const { return "[DownloadVersionMapping] " + BaseUrl() + "/android/versionmapping.txt"; }
  std::string ConfigPath(const std::string& name) const { return (StreamingAssetsDir() / "config" / name).string(); }
};

TEST_F(LaunchController, MissingBuildTypeLayerIsReportedAndTheDefaultLayerServes) {
  // Only release.json is left out. The default layer holds the servers and the bundle address, so
  // the launch can still reach LaunchScene.
  WritePackage({.buildTypeConfig = false});
  Consent();
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - new scene loaded LaunchScene"));
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{"StreamingAssets 不存在文件 config/release.json"});
}

TEST_F(LaunchController, BuildTypeLayerOverwritesOnlyWhatItHolds) {
  WritePackage();
  // The build-type layer brings its own server list; the default layer's
  // assetBundle section stays.
  testsupport::WriteTextFile(ConfigPath("default.json"),
                             "{\"assetBundle\": {\"baseUrl\": \"" + BaseUrl() + "/bundles/{0}\"}, \"gameSvrs\": "
                             "[{\"serverMode\": \"internal-release\", \"gdVersionMappingUrl\": \"https://127.0.0.1:9/x\"}]}");
  // Port 9 in the default layer has no server behind it. The launch can succeed only if the list
  // for internal-release is taken from this file, while the bundle address still comes from the
  // other.
  testsupport::WriteTextFile(ConfigPath("release.json"), ConfigText());
  Consent();
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - new scene loaded LaunchScene"));
  EXPECT_TRUE(Logged(LogLevel::Info, MappingLine()));
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(LaunchController, RejectedLayerEndsTheCheckBeforeAnyRequest) {
  WritePackage();
  // Well-formed JSON with the wrong type for the list, so the file can be read but the layer is
  // refused.
  testsupport::WriteTextFile(ConfigPath("release.json"), "{\"gameSvrs\": 5}");
  Consent();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
  Frames(10);
  auto errors = log_.Lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("config/release.json"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("gameSvrs"), std::string::npos) << errors[0];
  EXPECT_FALSE(Logged(LogLevel::Info, MappingLine()));
  // The log line could be missing although a request went out, so the server's own record of
  // requests is checked too.
  EXPECT_TRUE(ServerRequests().empty());
}

TEST_F(LaunchController, ConfigurationIsReadOncePerController) {
  WritePackage();
  Boot();  // no consent: the chain waits for us
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  auto& controller = *Controller();
  int finished = 0;
  controller.CheckVersion([](float, std::int64_t) {}, [&] { ++finished; });
  // Deleting the file between the two calls makes a second read visible: it would log the
  // missing-file error that the last check looks for.
  fs::remove(ConfigPath("default.json"));  // a later check does not read again
  controller.CheckVersion([](float, std::int64_t) {}, [&] { ++finished; });
  // Both chains run at the same time on one controller. The first to load the game leaves the
  // scene bundle open, the other then fails to open it, and so finished stays at 1.
  ASSERT_TRUE(RunUntil([&] { return finished == 1; })) << "the second chain stops at the open scene bundle";
  Frames(20);
  EXPECT_EQ(log_.Count(LogLevel::Info, MappingLine()), 2u);
  EXPECT_FALSE(Logged(LogLevel::Error, "StreamingAssets 不存在文件 config/default.json"));
}

TEST_F(LaunchController, NoServerForTheModeStopsTheChain) {
  WritePackage({.defaultConfig = false, .buildTypeConfig = false});
  Consent();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return log_.Lines(LogLevel::Error).size() >= 3; }));
  Frames(5);
  auto errors = log_.Lines(LogLevel::Error);
  // Two missing layers and one mode without a server make three. The frames stepped before this
  // check would have let a continuing chain add more.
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
  // The controller's game object is destroyed and one frame passes before memory is reported low
  // again; the total of 1 shows that the controller no longer listens.
  engine::Destroy(Controller()->gameObject());
  Frames(1);
  engine::Application::NotifyLowMemory();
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
  EXPECT_EQ(Controller()->scene(), engine::SceneManager::keepAliveScene());
  // The map is held by the class and not by a scene, so the game can still ask for it once
  // StartScene is gone.
  EXPECT_NE(StartController::GetAssetBundleMap(), nullptr);
  EXPECT_EQ(SceneController::GetActiveScene().name(), "LaunchScene");
}

// --- the download step ------------------------------------------------------

using DownloadStep = ChainFixture;

TEST_F(DownloadStep, ProgressOncePerFrameWithTheRecordSizeAsTotal) {
  // The limit stretches the transfer: 200,000 bytes of padding at 1,000,000 bytes per second take
  // about a fifth of a second, while a frame is paced at a millisecond or more. Without it the
  // download could end before three reports were made.
  StartServer(true, 1'000'000);
  ServeMapping("1.0.0_1=1.0.1_2\n");
  std::string bytes = ServeBundle("H", "downloaded", 200'000);
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Boot();  // no consent: we drive the chain
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  struct Report {
    std::uint64_t frame;
    float fraction;
    std::int64_t total;
  };
  std::vector<Report> reports;
  bool firstInTheSendingStep = false;
  std::optional<std::uint64_t> doneFrame;
  std::size_t reportsAtDone = 0;
  std::string downloadLine = "[DownloadCommonAB] " + BundleUrl("H");
  Controller()->CheckVersion(
      [&](float fraction, std::int64_t total) {
        // If the download line is still the newest log entry at the first report, no other step
        // has logged in between, so sending and first report belong together.
        if (reports.empty()) firstInTheSendingStep = log_.Entries().back().text == downloadLine;
        reports.push_back({engine::Engine::frameCount(), fraction, total});
      },
      [&] {
        doneFrame = engine::Engine::frameCount();
        // Remembered at completion, so that a report arriving during the ten extra frames below
        // shows up as a difference.
        reportsAtDone = reports.size();
      });
  ASSERT_TRUE(RunUntil([&] { return doneFrame.has_value(); }, 20000));
  Frames(10);
  ASSERT_GE(reports.size(), 3u) << "a 200 KB bundle at 1 MB/s spans many frames";
  EXPECT_TRUE(firstInTheSendingStep) << "progress starts in the frame that sends the request";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // The frame numbers must be consecutive. If the first report came in frame 40, the third has
    // to carry 42; a skipped frame or two reports in one frame breaks the equation.
    EXPECT_EQ(reports[i].frame, reports[0].frame + i) << "one report per frame, " << i;
    EXPECT_EQ(reports[i].total, static_cast<std::int64_t>(bytes.size())) << "the record's size";
    EXPECT_GE(reports[i].fraction, 0.0f);
    EXPECT_LE(reports[i].fraction, 1.0f);
    if (i > 0) {
      EXPECT_GE(reports[i].fraction, reports[i - 1].fraction) << i;
    }
  }
  EXPECT_GT(reports.back().fraction, reports.front().fraction);
  EXPECT_EQ(reportsAtDone, reports.size()) << "nothing is reported after the download finished";
  // The comparison is strict, so the completion callback and the last report may not share a
  // frame.
  EXPECT_GT(*doneFrame, reports.back().frame) << "the frame that finds it finished reports nothing";
  EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);
  EXPECT_EQ(StoredHash(), "H");
}

TEST_F(DownloadStep, AbandonedDownloadReleasesItsRequest) {
  StartServer(true, 1'000'000);
  ServeMapping("1.0.0_1=1.0.1_2\n");
  std::string bytes = ServeBundle("H", "downloaded", 200'000);
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  int reports = 0;
  int done = 0;
  Controller()->CheckVersion([&](float, std::int64_t) { ++reports; }, [&] { ++done; });
  // Three reports show that the transfer is under way, and the rate limit makes it unlikely to be
  // over, so the controller is destroyed in mid-download.
  ASSERT_TRUE(RunUntil([&] { return reports >= 3; }));
  EXPECT_EQ(engine::http::LiveRequestCount(), 1);
  engine::Destroy(Controller()->gameObject());
  // Taken before the next frame is stepped, so that every later report counts against the
  // controller.
  int reportsAtDestroy = reports;
  // The request is not required to be gone at once; it may take some frames until the chain lets
  // go of it.
  ASSERT_TRUE(RunUntil([] { return engine::http::LiveRequestCount() == 0; }));
  Frames(20);
  EXPECT_EQ(reports, reportsAtDestroy) << "an abandoned download reports nothing more";
  EXPECT_EQ(done, 0);
  EXPECT_EQ(StoreEntries(), std::vector<std::string>{}) << "no copy, and the download's file is gone";
  EXPECT_EQ(StoredHash(), std::nullopt);
  // Abandoning a download is not treated as a failure, so neither a warning nor an error may
  // appear.
  EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(DownloadStep, StepsStartedAloneNeedTheirCallbacksAndConfiguration) {
  std::string bytes = ServeBundle("H");
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  log_.Clear();
  int done = 0;
  // Called without CheckVersion before it. The controller exists, but it has not read its
  // configuration, and the step has to stop there.
  Controller()->StartDownloadCommonAB([](float, std::int64_t) {}, [&] { ++done; });
  Frames(5);
  // The whole log is compared: one message and nothing from a later step.
  EXPECT_EQ(log_.Texts(),
            std::vector<std::string>{"[DownloadCommonABVersion] no configuration: CheckVersion has not run on this controller"});
  EXPECT_TRUE(ServerRequests().empty());

  // With the configuration read but no progress callback: the download
  // step fails before anything is stored.
  log_.Clear();
  // The missing callback is noticed in the download step, not at the start, so the steps before it
  // run normally. The completion callback is present and must still not be called.
  Controller()->CheckVersion(nullptr, [&] { ++done; });
  ASSERT_TRUE(RunUntil([&] { return !log_.Lines(LogLevel::Error).empty(); }));
  Frames(5);
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{"[DownloadCommonAB] no progress callback"});
  EXPECT_EQ(done, 0);
  EXPECT_EQ(StoredHash(), std::nullopt);
  // The error is logged while the request may still be alive. The store is inspected after its
  // release, when the temporary file must have disappeared.
  ASSERT_TRUE(RunUntil([] { return engine::http::LiveRequestCount() == 0; }));
  Frames(5);
  EXPECT_EQ(StoreEntries(), std::vector<std::string>{}) << "no copy, and the download's file is gone";
}

// --- game loading -----------------------------------------------------------

class GameLoading : public LaunchFixture {
 protected:
  // Boots to the consent panel (no chain runs) so that a controller exists
  // and the build identity is loaded.
  StartController& Ready(PackageOptions options = {}) {
    WritePackage(options);
    Boot();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a reference. Consent is not given, so the tests call LoadGameDLL themselves with no
    // chain interfering.
    EXPECT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
    // Boot messages are dropped, so tests can compare the complete log of a loading.
    log_.Clear();
    return *Controller();
  }
  int calls_ = 0;
  StartController::Completion Counter() {
    // Holds this and counts in calls_, so one test can pass several counters and read a single
    // total.
    return [this] { ++calls_; };
  }
  std::string BuiltInPath(const std::string& name) const { return (BuiltIn() / name).string(); }
  // A bundle that is already open cannot be opened a second time, so a null result stands for
  // open. That conclusion holds only for a valid bundle that is present on disk.
  bool IsOpen(const std::string& path) const { return engine::AssetBundle::LoadFromFile(path) == nullptr; }
};

TEST_F(GameLoading, BuiltInCopyWhenNothingIsStored) {
  auto& controller = Ready();
  controller.LoadGameDLL(Counter());
  // No frame has been stepped since the call, so loading completes inside LoadGameDLL.
  EXPECT_EQ(calls_, 1);
  std::vector<std::string> expected{"LoadFromFile: " + BuiltInPath("common")};
  // One line for the bundle and eight names make nine entries; anything else in the log fails the
  // comparison.
  expected.insert(expected.end(), kAssemblyNames.begin(), kAssemblyNames.end());
  EXPECT_EQ(log_.Texts(), expected) << "each name is logged just before its assembly";
  EXPECT_EQ(LoadOrder(), kAssemblyNames);
  ASSERT_NE(StartController::GetAssetBundleMap(), nullptr);
  EXPECT_EQ(StartController::GetAssetBundleMap()->assetBundleData.size(), 3u);
  // The package has five bundles in its default list. The scene bundle is opened separately and is
  // not counted here, which leaves four.
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u);
  EXPECT_FALSE(IsOpen(BuiltInPath("common"))) << "the common bundle is released";
  EXPECT_TRUE(SceneLoaded("StartScene"));
  auto load = engine::SceneManager::LoadSceneAsync("LaunchScene", engine::LoadSceneMode::Additive);
  ASSERT_TRUE(RunUntil([&] { return load.isDone(); }));
  EXPECT_FALSE(load.failed()) << "the scene bundle makes LaunchScene loadable";
}

TEST_F(GameLoading, StoredCopyWinsOverBuiltIn) {
  auto& controller = Ready();
  // Ready has already written the package, so StoreFolder uses its build number. Creating the
  // folder earlier could miss the place where the controller looks.
  fs::create_directories(StoreFolder());
  testsupport::WriteBundle(StoreFolder() + "/common", CommonAssets("stored"));
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(log_.Texts().front(), "LoadFromFile: " + StoreFolder() + "/common");
  EXPECT_EQ(calls_, 1);
  // The tag was set by the assemblies themselves, so "stored" proves which code ran and not just
  // which path was logged.
  lua_getglobal(engine::Interpreter::State(), "CommonTag");
  EXPECT_STREQ(lua_tostring(engine::Interpreter::State(), -1), "stored");
  lua_pop(engine::Interpreter::State(), 1);
}

TEST_F(GameLoading, StoredCopyThatDoesNotOpenIsNotReplacedByTheBuiltInOne) {
  auto& controller = Ready();
  // The file exists, so it is chosen, but it is no bundle. Loading ends there: the built-in copy
  // is not tried in the same call, and the stored file is removed with one warning.
  testsupport::WriteTextFile(StoreFolder() + "/common", "not a bundle");
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 0);
  EXPECT_TRUE(Logged(LogLevel::Info, "LoadFromFile: " + StoreFolder() + "/common"));
  EXPECT_TRUE(Logged(LogLevel::Error, "dllAB Load failed!"));
  EXPECT_FALSE(Logged(LogLevel::Info, "LoadFromFile: " + BuiltInPath("common")));
  EXPECT_TRUE(LoadOrder().empty());
  EXPECT_EQ(log_.Lines(LogLevel::Warning).size(), 1u) << "the copy is no longer trusted";
  EXPECT_FALSE(fs::exists(StoreFolder() + "/common"));
}

TEST_F(GameLoading, MissingBuiltInBundlesAreLeftOutQuietly) {
  // The bundle named so is missing. Three of the four listed bundles open, and the callback is
  // still called.
  auto& controller = Ready({.builtInBundles = {"root", "ui_new", "builtin_sound", "scene"}});
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 3u);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(GameLoading, MissingSceneBundleStopsBeforeTheCallback) {
  // Here the scene bundle is missing, and that one is required. The four others are open by the
  // time the error is logged, and they stay open.
  auto& controller = Ready({.builtInBundles = {"root", "ui_new", "builtin_sound", "so"}});
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{BuiltInPath("scene") + " Load failed!"});
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u);
}

TEST_F(GameLoading, AbsentCallbackRunsEveryStep) {
  auto& controller = Ready();
  controller.LoadGameDLL(nullptr);
  EXPECT_EQ(LoadOrder(), kAssemblyNames);
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u);
  // The scene bundle is opened last, so finding it open shows that a null callback did not cut the
  // loading short.
  EXPECT_TRUE(IsOpen(BuiltInPath("scene")));
}

TEST_F(GameLoading, MissingMapLeavesTheMapAbsentAndGoesOn) {
  auto& controller = Ready();
  auto assets = CommonAssets();
  // The map is the last asset, so this removes it and leaves all eight assemblies. The bundle is
  // written after Ready, which would otherwise replace it with the full one.
  assets.pop_back();
  testsupport::WriteBundle(BuiltIn() / "common", assets);
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(StartController::GetAssetBundleMap(), nullptr);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(GameLoading, RejectedOrMissingAssemblyStopsThereAndKeepsTheBundleOpen) {
  struct Case {
    const char* what;
    std::function<void(std::vector<testsupport::BundleAsset>&)> spoil;
  };
  // Each case damages entry 2, the third assembly, so exactly two have run when loading stops. The
  // bytecode sample is built with an explicit length of 6, because it contains a zero byte at
  // which a plain C string would end.
  std::vector<Case> cases{
      {"syntax error", [](auto& a) { a[2].bytes = "this is not ( code"; }},
      {"run-time error", [](auto& a) { a[2].bytes = "error('refused at load')"; }},
      {"bytecode", [](auto& a) { a[2].bytes = std::string("\x1bLua\x54\x00", 6) + "junk"; }},
      {"missing asset", [](auto& a) { a.erase(a.begin() + 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once per test and not once per case, so the loop repeats the reset and the
    // registrations. Otherwise LoadOrder and the open common bundle of one case would spoil the
    // next.
    ResetAll();
    SetFacts();
    RegisterLaunchComponents();
    launch::RegisterHostModule();
    auto& controller = Ready();
    auto assets = CommonAssets();
    c.spoil(assets);
    testsupport::WriteBundle(BuiltIn() / "common", assets);
    calls_ = 0;
    // LoadGameDLL is called directly here, so the exception arrives in the test.
    EXPECT_THROW(controller.LoadGameDLL(Counter()), engine::Error);
    EXPECT_EQ(LoadOrder(), (std::vector<std::string>{kAssemblyNames[0], kAssemblyNames[1]}));
    // The name is logged before the assembly is fetched and run, so the last line names the one
    // that failed, even when its asset is missing.
    EXPECT_EQ(log_.Texts().back(), kAssemblyNames[2]);
    EXPECT_EQ(StartController::GetAssetBundleMap(), nullptr);
    // The map and the built-in bundles come after the assemblies, so neither has been touched at
    // this point.
    EXPECT_TRUE(StartController::OpenBuiltInBundlesForTests().empty());
    EXPECT_TRUE(IsOpen(BuiltInPath("common"))) << "the common bundle stays open";
    EXPECT_EQ(calls_, 0);
  }
}

TEST_F(GameLoading, UnloadAssetBundleReleasesEachBundleOnce) {
  auto& controller = Ready();
  StartController::UnloadAssetBundle();  // early: nothing to release
  controller.LoadGameDLL(Counter());
  ASSERT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u);
  // Releasing empties the list as well, which is why the repeated call further down finds nothing
  // to release twice.
  StartController::UnloadAssetBundle();
  EXPECT_TRUE(StartController::OpenBuiltInBundlesForTests().empty());
  for (const char* name : {"root", "ui_new", "builtin_sound", "so"}) EXPECT_FALSE(IsOpen(BuiltInPath(name))) << name;
  StartController::UnloadAssetBundle();
  // The scene bundle is not in the list, so releasing the others does not close it.
  EXPECT_TRUE(IsOpen(BuiltInPath("scene"))) << "the scene bundle stays open for good";
}

TEST_F(GameLoading, SecondLoadingFindsTheSceneBundleStillOpen) {
  auto& controller = Ready();
  controller.LoadGameDLL(Counter());
  log_.Clear();
  // Assemblies, map and built-in bundles are gone through again; only the scene bundle, opened
  // last, cannot be opened twice. The counter therefore stays at 1 from the first loading.
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 1) << "the scene bundle is still open, so the second loading stops";
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u) << "open bundles are not listed twice";
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{BuiltInPath("scene") + " Load failed!"});
  // The interpreter keeps its globals between the two loadings, so the list has grown from 8 to
  // 16.
  EXPECT_EQ(LoadOrder().size(), 16u) << "the assemblies were handed over again";
}

TEST_F(GameLoading, GameCodeReadsTheHostSurface) {
  auto& controller = Ready();
  controller.LoadGameDLL(nullptr);
  // The Lua code gathers its results in two globals, because it has no other way to hand them to
  // the test. The raw string leaves the backslash sequences untouched for Lua to interpret. pcall
  // catches the expected error, so the code runs to its end and the message can be examined.
  const char* probe = R"(
    local host = require('host')
    local map = host.StartController.GetAssetBundleMap()
    local deps = map:GetDependencyAll('scene')
    Probe = table.concat({
      host.Build.FullVer(), host.Build.NativeFullVer(), tostring(host.Build.BuildNo()),
      tostring(host.Build.BuildType()), tostring(host.Build.IsTestBuild()), host.Build.PlayerPlatform(),
      host.Build.InAppPlatform(), host.Build.BuildType_HW, tostring(map:Count()), deps[1],
      tostring(map:GetPath('ui_new')), tostring(map:ABExists('root', 'h')),
      host.SceneController.GetActiveScene(),
      host.ZlibUtil.Decompress('\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15'),
    }, '|')
    local ok, err = pcall(function()
      host.LocalConfig.FromJson('{"gameSvrs": []}'):GetServerBaseURLFor('internal-dev') end)
    ProbeError = tostring(err)
  )";
  // strlen leaves out the terminating zero, which is not part of the Lua source.
  engine::Interpreter::LoadAssembly(std::span(reinterpret_cast<const std::uint8_t*>(probe), std::strlen(probe)), "probe");
  lua_State* L = engine::Interpreter::State();
  lua_getglobal(L, "Probe");
  // The fields appear in the order of the table above. Version 1.2.3 and build 45 give v1.2.3r45,
  // the 3 is the number of map entries, and StartScene is active because the launch scene has not
  // been loaded.
  EXPECT_STREQ(lua_tostring(L, -1), "v1.2.3r45|v1.2.3r45|45|release|false|android|google|duzidu|3|root|BuiltInAB/ui_new|false|StartScene|hello");
  lua_getglobal(L, "ProbeError");
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("no game server for server mode \"internal-dev\""), std::string::npos)
      << lua_tostring(L, -1);
  // Both globals are still on the stack, since each was read at the top without being popped, so
  // two values go at once.
  lua_pop(L, 2);
}

}  // namespace
}  // namespace launchtest
