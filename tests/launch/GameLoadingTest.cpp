// Game loading: which common bundle opens, the eight assemblies in order,
// the map, the built-in bundles and the scene bundle, and every failure.
#include "LaunchFixture.h"

namespace launchtest {
namespace {

// Tests call LoadGameDLL directly on a controller that waits at the consent panel, then read its
// effects from the log, the interpreter and the list of open bundles.
class GameLoading : public LaunchFixture {
 protected:
  // Boots to the consent panel (no chain runs) so that a controller exists
  // and the build identity is loaded.
  StartController& Ready(PackageOptions options = {}) {
    WritePackage(options);
    Boot();
    EXPECT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
    // Boot lines are dropped here, which lets tests compare the whole log with what loading wrote.
    log_.Clear();
    return *Controller();
  }
  int calls_ = 0;
  // The callback captures the fixture, so callbacks from several Counter() calls add to the same
  // calls_.
  StartController::Completion Counter() {
    return [this] { ++calls_; };
  }
  std::string BuiltInPath(const std::string& name) const { return (BuiltIn() / name).string(); }
  // A bundle that is already open cannot be opened again, so null is read as open. The file must
  // exist and be a valid bundle, or null means something else. When the answer is false, this call
  // has itself opened the bundle, so ask only once per path.
  bool IsOpen(const std::string& path) const { return engine::AssetBundle::LoadFromFile(path) == nullptr; }
};

TEST_F(GameLoading, BuiltInCopyWhenNothingIsStored) {
  auto& controller = Ready();
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 1);
  // The whole log is compared: first the path of the common bundle, then the assembly names in
  // loading order. One extra line fails the test.
  std::vector<std::string> expected{"LoadFromFile: " + BuiltInPath("common")};
  expected.insert(expected.end(), kAssemblyNames.begin(), kAssemblyNames.end());
  EXPECT_EQ(log_.Texts(), expected) << "each name is logged just before its assembly";
  EXPECT_EQ(LoadOrder(), kAssemblyNames);
  ASSERT_NE(StartController::GetAssetBundleMap(), nullptr);
  EXPECT_EQ(StartController::GetAssetBundleMap()->assetBundleData.size(), 3u);
  // The four are root, ui_new, builtin_sound and so. The scene bundle is opened too but is not in
  // this list.
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u);
  EXPECT_FALSE(IsOpen(BuiltInPath("common"))) << "the common bundle is released";
  EXPECT_TRUE(SceneLoaded("StartScene"));
  auto load = engine::SceneManager::LoadSceneAsync("LaunchScene", engine::LoadSceneMode::Additive);
  ASSERT_TRUE(RunUntil([&] { return load.isDone(); }));
  EXPECT_FALSE(load.failed()) << "the scene bundle makes LaunchScene loadable";
}

TEST_F(GameLoading, StoredCopyWinsOverBuiltIn) {
  auto& controller = Ready();
  fs::create_directories(StoreFolder());
  testsupport::WriteBundle(StoreFolder() + "/common", CommonAssets("stored"));
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(log_.Texts().front(), "LoadFromFile: " + StoreFolder() + "/common");
  EXPECT_EQ(calls_, 1);
  // CommonTag is a global set by the game code in the common bundle, so it tells which copy was
  // run, not just which path was logged.
  lua_getglobal(engine::Interpreter::State(), "CommonTag");
  EXPECT_STREQ(lua_tostring(engine::Interpreter::State(), -1), "stored");
  lua_pop(engine::Interpreter::State(), 1);
}

TEST_F(GameLoading, StoredCopyThatDoesNotOpenIsNotReplacedByTheBuiltInOne) {
  auto& controller = Ready();
  // The file exists but is no bundle. The choice between the copies depends on existence alone, so
  // a stored file that fails to open ends the loading without a fallback.
  testsupport::WriteTextFile(StoreFolder() + "/common", "not a bundle");
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 0);
  EXPECT_TRUE(Logged(LogLevel::Info, "LoadFromFile: " + StoreFolder() + "/common"));
  EXPECT_TRUE(Logged(LogLevel::Error, "dllAB Load failed!"));
  EXPECT_FALSE(Logged(LogLevel::Info, "LoadFromFile: " + BuiltInPath("common")));
  EXPECT_TRUE(LoadOrder().empty());
}

TEST_F(GameLoading, MissingBuiltInBundlesAreLeftOutQuietly) {
  // Only "so" is left out, hence three open bundles instead of four. The scene bundle must be
  // present, or the callback would not run.
  auto& controller = Ready({.builtInBundles = {"root", "ui_new", "builtin_sound", "scene"}});
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 3u);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(GameLoading, MissingSceneBundleStopsBeforeTheCallback) {
  // Unlike the other built-in bundles, the scene bundle is required. It is opened after them, so
  // the four are already listed when loading stops.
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
  EXPECT_TRUE(IsOpen(BuiltInPath("scene")));
}

TEST_F(GameLoading, MissingMapLeavesTheMapAbsentAndGoesOn) {
  auto& controller = Ready();
  auto assets = CommonAssets();
  // The map is the last asset in the list. The shortened bundle replaces the built-in one after
  // booting but before LoadGameDLL opens it.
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
  // Each case spoils index 2, the third assembly, so exactly two are loaded before the stop. The
  // explicit length 6 in the bytecode case keeps the zero byte, which would otherwise end the
  // string.
  std::vector<Case> cases{
      {"syntax error", [](auto& a) { a[2].bytes = "this is not ( code"; }},
      {"run-time error", [](auto& a) { a[2].bytes = "error('refused at load')"; }},
      {"bytecode", [](auto& a) { a[2].bytes = std::string("\x1bLua\x54\x00", 6) + "junk"; }},
      {"missing asset", [](auto& a) { a.erase(a.begin() + 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One test body runs four boots, so interpreter, bundles and log must start afresh. ResetAll
    // also means that facts, components and the host module have to be set up again before Ready.
    ResetAll();
    SetFacts();
    RegisterLaunchComponents();
    launch::RegisterHostModule();
    auto& controller = Ready();
    auto assets = CommonAssets();
    c.spoil(assets);
    testsupport::WriteBundle(BuiltIn() / "common", assets);
    calls_ = 0;
    // A bad assembly throws to the caller, whereas a bundle that does not open is only logged. The
    // map and the built-in bundles come after the assemblies, so both are still absent.
    EXPECT_THROW(controller.LoadGameDLL(Counter()), engine::Error);
    EXPECT_EQ(LoadOrder(), (std::vector<std::string>{kAssemblyNames[0], kAssemblyNames[1]}));
    // The name is logged before its assembly is handed over, so the last line names the one that
    // failed.
    EXPECT_EQ(log_.Texts().back(), kAssemblyNames[2]);
    EXPECT_EQ(StartController::GetAssetBundleMap(), nullptr);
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
  StartController::UnloadAssetBundle();
  EXPECT_TRUE(StartController::OpenBuiltInBundlesForTests().empty());
  // These checks open the four bundles again, outside the controller's list, so the second
  // UnloadAssetBundle has an empty list to work on.
  for (const char* name : {"root", "ui_new", "builtin_sound", "so"}) EXPECT_FALSE(IsOpen(BuiltInPath(name))) << name;
  StartController::UnloadAssetBundle();
  EXPECT_TRUE(IsOpen(BuiltInPath("scene"))) << "the scene bundle stays open for good";
}

TEST_F(GameLoading, SecondLoadingFindsTheSceneBundleStillOpen) {
  auto& controller = Ready();
  controller.LoadGameDLL(Counter());
  log_.Clear();
  // The common bundle was released by the first loading, so it opens again and all eight
  // assemblies run once more, 16 in total. Only at the scene bundle does the second loading fail,
  // just before its callback.
  controller.LoadGameDLL(Counter());
  EXPECT_EQ(calls_, 1) << "the scene bundle is still open, so the second loading stops";
  EXPECT_EQ(StartController::OpenBuiltInBundlesForTests().size(), 4u) << "open bundles are not listed twice";
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{BuiltInPath("scene") + " Load failed!"});
  EXPECT_EQ(LoadOrder().size(), 16u) << "the assemblies were handed over again";
}

TEST_F(GameLoading, GameCodeReadsTheHostSurface) {
  auto& controller = Ready();
  controller.LoadGameDLL(nullptr);
  // The raw string leaves the \x escapes for Lua to decode. Booleans and the map's count go
  // through tostring because table.concat accepts only strings and numbers. ABExists is false
  // because no hash has been set for root.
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
  engine::Interpreter::LoadAssembly(std::span(reinterpret_cast<const std::uint8_t*>(probe), std::strlen(probe)), "probe");
  lua_State* L = engine::Interpreter::State();
  lua_getglobal(L, "Probe");
  EXPECT_STREQ(lua_tostring(L, -1), "v1.2.3r45|v1.2.3r45|45|release|false|android|google|duzidu|3|root|BuiltInAB/ui_new|false|StartScene|hello");
  lua_getglobal(L, "ProbeError");
  // Lua puts the chunk position before the message, so the test searches for the text instead of
  // comparing it whole.
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("no game server for server mode \"internal-dev\""), std::string::npos)
      << lua_tostring(L, -1);
  lua_pop(L, 2);
}

}  // namespace
}  // namespace launchtest
