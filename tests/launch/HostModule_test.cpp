// The host module as game code sees it: every call goes through the real
// interpreter, and host failures arrive as Lua errors with the host's text.
#include <cstring>

#include "LaunchFixture.h"

namespace launchtest {
namespace {

// Chunks are run through the interpreter and leave their answer in the global Result, which the
// helpers return as text. Tests that need scenes or the bundle map boot by themselves; the others
// use only the build info loaded in SetUp.
class HostModule : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    WritePackage({.buildType = "qa"});
    // LoadBuildInfo is called here without a boot, after the streaming assets are ready and the
    // package with build type "qa" has been written.
    engine::StreamingAssets::Initialize();
    Build::LoadBuildInfo();
  }
  // Runs chunk and returns the global Result as text.
  std::string Eval(const std::string& chunk) {
    // An error that the chunk does not catch leaves LoadAssembly as an exception, so calls
    // expected to fail go through Error instead. Result is a global and outlives the chunk: one
    // that does not assign it gives back the previous answer.
    engine::Interpreter::LoadAssembly(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()), "test");
    lua_State* L = engine::Interpreter::State();
    lua_getglobal(L, "Result");
    // luaL_tolstring pushes the text on top of the original value, so two entries have to be
    // popped. It also turns nil and booleans into text, which is why tests can expect "nil" or
    // "true".
    std::string result = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 2);
    return result;
  }
  std::string Error(const std::string& call) {
    // The call is pasted in as a statement, so it must be valid Lua without a return. If it
    // succeeds, the text is "no error", which fails any search for a message.
    return Eval("local host = require('host')\nlocal ok, err = pcall(function() " + call + " end)\nResult = ok and 'no error' or err");
  }
};

TEST_F(HostModule, BuildIdentity) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  for (const auto& c : std::vector<Case>{{"host.Build.FullVer()", "v1.2.3r45"},
                                         {"host.Build.VersionNumberOnly()", "1.2.3"},
                                         {"host.Build.CurVersion()", "1.2.3"},
                                         {"host.Build.BuildType()", "qa"},
                                         {"host.Build.IsTestBuild()", "true"},
                                         {"host.Build.JumpSDK()", "false"},
                                         {"host.Build.ThirdParty()", "nil"},
                                         {"host.Build.InAppPlatformForGameLog()", "GOOGLE_PLAY"},
                                         {"host.Build.BuildNoForEditor()", "0"},
                                         {"host.Build.BuildType_Cehua", "cehua"}}) {
    EXPECT_EQ(Eval(std::string("local host = require('host')\nResult = ") + c.expression), c.expected) << c.expression;
  }
  // Only the side effect matters here, since the chunk sets no Result. The next line reads the
  // version in a separate chunk, showing that the change lasts between chunks.
  Eval("require('host').Build.ReloadBuildInfo('1.3.0', 50)");
  EXPECT_EQ(Eval("Result = require('host').Build.FullVer()"), "v1.3.0r50");
  EXPECT_TRUE(Logged(LogLevel::Info, "[ReloadBuildInfo] CurVersion = 1.3.0 | CurBuildNo = 50"));
  // A version needs three parts, so "1.3" is refused.
  EXPECT_NE(Error("host.Build.ReloadBuildInfo('1.3', 50)").find("[ReloadBuildInfo] invalid version number: 1.3"),
            std::string::npos);
}

TEST_F(HostModule, MapQueriesBeforeAndAfterGameLoading) {
  // Before game loading there is no map, and game code sees nil rather than an error.
  EXPECT_EQ(Eval("Result = require('host').StartController.GetAssetBundleMap()"), "nil");
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  Controller()->LoadGameDLL(nullptr);
  // A second argument to GetDependencyAll lists names to leave out: scene depends on root, so
  // excluding root gives an empty field. An unknown name gives nil from GetDependency but an empty
  // list from GetDependencyAll. ABExists compares hashes, so it turns true only after SetABHash,
  // and a nil hash never matches here.
  const char* chunk = R"(
    local map = require('host').StartController.GetAssetBundleMap()
    local before = tostring(map:ABExists('root', 'h1'))
    map:SetABHash('root', 'h1')
    Result = table.concat({
      map:Count(), tostring(map:GetDependency('nope')), table.concat(map:GetDependency('scene'), ','),
      table.concat(map:GetDependencyAll('scene', {'root'}), ','), #map:GetDependencyAll('unknown'),
      before, tostring(map:ABExists('root', 'h1')), tostring(map:ABExists('root', nil)),
      tostring(map:GetPath('nope')), table.concat(map:Names(), ',')}, '|')
  )";
  EXPECT_EQ(Eval(chunk), "3|nil|root||0|false|true|false|nil|root,scene,ui_new");
  EXPECT_TRUE(Logged(LogLevel::Error, "unknown AssetBundle은 존재하지 않습니다."));
}

TEST_F(HostModule, LocalConfigAndBuildVersionAsGameTypes) {
  // The {0} placeholder comes back unfilled, and a URL missing from the server entry is nil. A
  // server mode that is not listed raises an error instead.
  const char* config = R"(
    local host = require('host')
    local c = host.LocalConfig.FromJson('{"gameSvrs": [{"serverMode": "m", "gdTxtUrl": "t{0}"}]}',
                                        '{"defaultServerMode": "x"}')
    Result = c:GetDataTxtURLFor('m') .. '|' .. tostring(c:GetDataCliURLFor('m'))
  )";
  EXPECT_EQ(Eval(config), "t{0}|nil");
  EXPECT_NE(Error("host.LocalConfig.FromJson('{}'):GetDataTxtURLFor('m')").find("no game server"), std::string::npos);
  // A gameSvrs of the wrong type already fails while parsing, and the message names the field.
  EXPECT_NE(Error("host.LocalConfig.FromJson('{\"gameSvrs\": 1}')").find("gameSvrs"), std::string::npos);

  // Between A and C lies B with reStart 1, so the first query is true. Starting from B leaves only
  // C with 0, so the second is false: the hash given last is not counted itself. Without that
  // argument, B's own 1 decides. Build numbers match as text, so '045' does not find '45', and
  // hashInfos is a Lua list, so index 2 is B.
  const char* versions = R"(
    local host = require('host')
    local t = host.BuildVersion.FromJson([[{"versionInfos": [{"version": "1.2.3", "buildNo": "45", "hashInfos": [
      {"hash": "A", "reStart": 0, "index": 0}, {"hash": "B", "reStart": 1, "index": 1}, {"hash": "C", "reStart": 0, "index": 2}]}]}]])
    local info = t:GetVersionInfo('45')
    Result = table.concat({tostring(t:GetReStart('45', 'C', 'A')), tostring(t:GetReStart('45', 'C', 'B')),
      tostring(t:GetReStart('45', 'B')), tostring(t:HashExists('46', 'B')), info.hashInfos[2].hash,
      tostring(t:GetVersionInfo('045'))}, '|')
  )";
  EXPECT_EQ(Eval(versions), "true|false|true|false|B|nil");
}

TEST_F(HostModule, DecompressAndItsErrors) {
  // The doubled backslashes pass the escapes on to Lua, which turns them into the compressed
  // bytes.
  EXPECT_EQ(Eval("Result = require('host').ZlibUtil.Decompress('\\x78\\x9c\\xcb\\x48\\xcd\\xc9\\xc9\\x07\\x00\\x06\\x2c\\x02\\x15')"),
            "hello");
  EXPECT_EQ(Eval("Result = #require('host').ZlibUtil.Decompress('')"), "0");
  EXPECT_NE(Error("host.ZlibUtil.Decompress('not zlib data')").find("Zlib_Decompress"), std::string::npos);
}

TEST_F(HostModule, SceneOperations) {
  Boot();
  ASSERT_TRUE(RunUntil([&] { return SceneLoaded("StartScene"); }));
  EXPECT_EQ(Eval("Result = require('host').SceneController.GetActiveScene()"), "StartScene");
  EXPECT_NE(Error("host.SceneController.DontDestroyOnLoadScene('NoSuchObject')").find("no object named \"NoSuchObject\""),
            std::string::npos);
  // PublishInfo belongs to StartScene and would go away with it. After this call it must be found
  // among the roots of the keep-alive scene.
  Eval("require('host').SceneController.DontDestroyOnLoadScene('PublishInfo')");
  engine::SceneManager::UnloadSceneAsync(engine::SceneManager::GetSceneByName("StartScene"));
  // Unloading is asynchronous, so frames have to run before the result can be checked.
  Frames(2);
  bool kept = false;
  for (auto* root : engine::SceneManager::keepAliveScene().GetRootGameObjects())
    kept = kept || root->name() == "PublishInfo";
  EXPECT_TRUE(kept);
  // With StartScene gone no scene is active. The keep-alive scene does not count as one, although
  // it still holds an object.
  EXPECT_EQ(Eval("Result = require('host').SceneController.GetActiveScene()"), "nil");
}

TEST_F(HostModule, BadArgumentsAreLuaErrorsWithTheHostsText) {
  struct Case {
    const char* call;
    const char* message;
  };
  // Each case is stopped at a different point: a wrong argument type, an integer that fits Lua's
  // 64 bits but not 32 (1 << 40 is 1099511627776), broken JSON, and a function that the
  // BuildVersion table does not have, which Lua itself reports as a call of a nil value.
  for (const auto& c : std::vector<Case>{
           {"host.Log.Info({})", "LogInfo: bad argument #1: a string expected, got table"},
           {"host.Build.ReloadBuildInfo('1.2.3', 'x')", "bad argument #2: an integer expected, got string"},
           {"host.Build.ReloadBuildInfo('1.2.3', 1 << 40)", "build number out of the 32-bit range: 1099511627776"},
           {"host.BuildVersion.FromJson('{')", "malformed JSON"},
           {"host.BuildVersion.GetVersionInfo({}, '45')", "nil value"},
       }) {
    EXPECT_NE(Error(c.call).find(c.message), std::string::npos) << c.call << " -> " << Error(c.call);
  }
  // The map exists only after game loading, so the cases that need one come after the boot.
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  Controller()->LoadGameDLL(nullptr);
  EXPECT_NE(Error("host.StartController.GetAssetBundleMap():GetDependencyAll('scene', {1})").find("the list holds a non-name"),
            std::string::npos);
  // Calling with a dot passes a plain table as the object. The binding checks the type before
  // using it and names the type it wanted.
  EXPECT_NE(Error("local m = host.StartController.GetAssetBundleMap() m.GetPath({}, 'x')").find("starthost.AssetBundleMap expected"),
            std::string::npos);
  EXPECT_EQ(Build::BuildNo(), 45) << "a rejected call changes nothing";
}

// Every table and type offers exactly the operations the module's contract
// lists, each under its own name.
TEST_F(HostModule, SurfaceAsTheContractListsIt) {
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  Controller()->LoadGameDLL(nullptr);
  // The order of pairs is unspecified, so names are sorted before joining. Methods of host objects
  // are read from the __index table of their metatable, since the objects themselves cannot be
  // listed.
  const char* names = R"(
    local host = require('host')
    local function names(t)
      local out = {}
      for k in pairs(t) do out[#out + 1] = k end
      table.sort(out)
      return table.concat(out, ',')
    end
    local function methods(value) return names(getmetatable(value).__index) end
    Result = table.concat({names(host), names(host.Log), names(host.Build), names(host.StartController),
      names(host.SceneController), names(host.ZlibUtil), names(host.BuildVersion), names(host.LocalConfig),
      methods(host.StartController.GetAssetBundleMap()), methods(host.BuildVersion.FromJson('{}')),
      methods(host.LocalConfig.FromJson('{}'))}, '|')
  )";
  // Sections are separated by '|' in the order of the chunk's table, and names inside a section
  // are sorted with capitals first, so VerMN2 precedes Version. A new operation has to be added
  // here at its sorted place.
  EXPECT_EQ(Eval(names),
            "Build,BuildVersion,LocalConfig,Log,Roster,SceneController,StartController,ZlibUtil"
            "|Error,Info,Warning"
            "|BuildNo,BuildNoForEditor,BuildType,BuildType_Cehua,BuildType_Dev,BuildType_HW,BuildType_Qa,"
            "BuildType_Release,CurVersion,FullVer,InAppPlatform,InAppPlatformForGameLog,IsInAppPlatformEngineFake,"
            "IsInAppPlatformFake,IsInAppPlatformZQFake,IsTestBuild,JumpSDK,LoadBuildInfo,NativeFullVer,"
            "PlayerPlatform,ReloadBuildInfo,ThirdParty,VerMJ,VerMN1,VerMN2,Version,VersionNumberOnly"
            "|GetAssetBundleMap,UnloadAssetBundle,UnloadStartScene"
            "|DontDestroyOnLoadScene,GetActiveScene,ReStartGame"
            "|Decompress"
            "|FromJson"
            "|FromJson"
            "|ABExists,Count,GetDependency,GetDependencyAll,GetPath,LoadABMap,Names,Refresh,SetABHash"
            "|GetReStart,GetVersionInfo,HashExists"
            "|GetDataABURLFor,GetDataABVersionURLFor,GetDataCliURLFor,GetDataTxtURLFor,GetDataVersionMappingURLFor,"
            "GetGameLogBaseURLFor,GetServerBaseURLFor");
  // A binding's errors name it, whichever table it sits in.
  for (const auto& [call, where] : std::vector<std::pair<std::string, std::string>>{
           {"host.Build.ReloadBuildInfo({}, 1)", "Build_ReloadBuildInfo: "},
           {"host.StartController.GetAssetBundleMap().GetPath(1)", "Map_GetPath: "},
           {"host.SceneController.DontDestroyOnLoadScene({})", "Scene_DontDestroyOnLoadScene: "},
           {"host.LocalConfig.FromJson('{}').GetDataTxtURLFor(1)", "LocalConfig_GetDataTxtURLFor: "},
           {"host.BuildVersion.FromJson('{}').HashExists(1)", "BuildVersion_HashExists: "}}) {
    // The calls with a dot pass 1 where the object belongs, so even a failure on the object itself
    // must carry the binding's name. The streamed text runs the call again, but only when the
    // check fails.
    EXPECT_NE(Error(call).find(where), std::string::npos) << call << " -> " << Error(call);
  }
}

TEST_F(HostModule, LogLevels) {
  Eval("local host = require('host') host.Log.Info('i') host.Log.Warning('w') host.Log.Error('e')");
  // Comparing all entries checks level, text and order together, and also requires that SetUp has
  // logged nothing.
  EXPECT_EQ(log_.Entries(), (std::vector<engine::LogEntry>{{LogLevel::Info, "i"}, {LogLevel::Warning, "w"}, {LogLevel::Error, "e"}}));
}

}  // namespace
}  // namespace launchtest
