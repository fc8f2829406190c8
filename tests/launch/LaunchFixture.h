// Shared fixture of the launch suites: a temporary application package with
// the boot scene, the start scene, build information, configuration layers,
// the packed hash and the built-in bundles (real zip bundles holding real
// game code), plus an optional HTTPS data server on 127.0.0.1 with a test CA.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DataServer.h"
#include "engine/app/Application.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/base/FileSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/net/Http.h"
#include "engine/script/Interpreter.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"
#include "engine/app/Preferences.h"
#include "engine/scene/SceneManager.h"
#include "engine/net/Signature.h"
#include "engine/app/StreamingAssets.h"
#include "engine/ui/UI.h"
#include "identity/Build.h"
#include "launch/HostModule.h"
#include "launch/LaunchComponents.h"
#include "launch/SceneController.h"
#include "launch/StartController.h"
#include "launch/StartSceneUI.h"
#include "support/BundleSigning.h"
#include "support/TestBundles.h"
#include "support/TestCerts.h"
#include "support/LaunchState.h"
#include "support/TempDir.h"

namespace launchtest {

namespace fs = std::filesystem;
using engine::LogLevel;

// The order matters: it is the order in which game loading must run the assemblies. Tests compare
// it with the Lua list LoadOrder and address single entries by index, so a new name changes both.
inline const std::vector<std::string> kAssemblyNames = {
    "QVGameBase.dll.bytes",      "QVEcsBase.dll.bytes",       "QVGameAssembly.dll.bytes",
    "QVWorldSystems.dll.bytes",  "QVGameLauncher.dll.bytes",  "QVGameUISideMenu.dll.bytes",
    "QVGameUIMailBox.dll.bytes", "QVTutorial.dll.bytes"};

// Game code: every assembly appends its name to LoadOrder; the launcher's
// Game.Launch reads the host surface and unloads the start scene.
inline std::string AssemblyCode(const std::string& name, const std::string& tag = "built-in") {
  // The "or {}" keeps the list across assemblies, so each one appends to what the earlier ones
  // left. Loading all eight twice in one interpreter therefore gives 16 entries. CommonTag tells a
  // test which common bundle the code came from.
  std::string code = "LoadOrder = LoadOrder or {}\nLoadOrder[#LoadOrder + 1] = '" + name + "'\nCommonTag = '" + tag + "'\n";
  // Only the launcher defines Game.Launch, the function that the GameEntryPoint in kLaunchScene
  // names. Its log line shows -1 as the map count when no map was loaded.
  if (name == "QVGameLauncher.dll.bytes") {
    code +=
        "local host = require('host')\n"
        "Game = Game or {}\n"
        "function Game.Launch()\n"
        "  local map = host.StartController.GetAssetBundleMap()\n"
        "  host.Log.Info('game: ' .. host.Build.FullVer() .. ' map=' .. (map and map:Count() or -1) .. ' tag=' .. CommonTag)\n"
        "  host.StartController.UnloadStartScene()\n"
        "end\n";
  }
  return code;
}

inline std::string MapAsset() {
  // Three entries, with root as the dependency of the other two. Tests rely on both facts: the map
  // counts 3, and the dependencies of scene begin with root.
  return R"({"$type": "AssetBundleMap", "assetBundleData": [
    {"name": "root", "dependency": null, "builtIn": true, "path": "BuiltInAB/root", "hash": null},
    {"name": "scene", "dependency": ["root"], "builtIn": true, "path": "BuiltInAB/scene", "hash": null},
    {"name": "ui_new", "dependency": ["root"], "builtIn": true, "path": "BuiltInAB/ui_new", "hash": null}]})";
}

inline std::vector<testsupport::BundleAsset> CommonAssets(const std::string& tag = "built-in") {
  std::vector<testsupport::BundleAsset> assets;
  // The assemblies take the positions of kAssemblyNames and the map comes last. Tests count on
  // this layout: they spoil entry 2 to hit the third assembly and use pop_back to drop just the
  // map.
  for (const auto& name : kAssemblyNames) assets.push_back({name, "TextAsset", AssemblyCode(name, tag)});
  assets.push_back({"AssetBundleMap.asset", "AssetBundleMap", MapAsset()});
  return assets;
}

// The single SceneController is enough to get going: once started, it asks for StartScene.
inline const char* kBootScene = R"({"objects": [
  {"id": 1, "name": "SceneController", "components": [{"type": "SceneController"}]}]})";

// The numbers in the fields are object ids within this scene: startController 1 is the first
// object, and each button calls its method on object 2, the StartSceneUI. The consent panel (3)
// and the debug console (8) begin inactive, so it takes code to show them. Renumbering an object
// means changing each reference to it.
inline const char* kStartScene = R"({"objects": [
  {"id": 1, "name": "StartController", "components": [{"type": "StartController"}]},
  {"id": 2, "name": "StartScreen", "components": [{"type": "StartSceneUI", "fields": {
     "startController": 1, "PrivatePolicyTips": 3, "debugConsoleTemplate": 8, "txt_publishInfo": 9}}]},
  {"id": 3, "name": "PrivatePolicyTips", "active": false},
  {"id": 4, "name": "OK", "parent": 3, "components": [{"type": "Button", "fields": {
     "onClick": [{"target": 2, "method": "OnClickOkHandler"}]}}]},
  {"id": 5, "name": "Close", "parent": 3, "components": [{"type": "Button", "fields": {
     "onClick": [{"target": 2, "method": "OnClickCloseHandler"}]}}]},
  {"id": 6, "name": "UserAgreement", "parent": 3, "components": [{"type": "Button", "fields": {
     "onClick": [{"target": 2, "method": "OnClickUserAgreementHandler"}]}}]},
  {"id": 7, "name": "PrivacyPolicy", "parent": 3, "components": [{"type": "Button", "fields": {
     "onClick": [{"target": 2, "method": "OnClickPrivatePolicyHandler"}]}}]},
  {"id": 8, "name": "DebugConsole", "active": false, "components": [{"type": "Text", "fields": {"text": "console"}}]},
  {"id": 9, "name": "PublishInfo", "components": [{"type": "Text", "fields": {"text": "editor notice"}}]}]})";

// The entry must match the function name that AssemblyCode gives the launcher assembly, or the
// scene loads without starting the game code.
inline const char* kLaunchScene = R"({"objects": [
  {"id": 1, "name": "Game", "components": [{"type": "GameEntryPoint", "fields": {"entry": "Game.Launch"}}]}]})";

// The message of the engine error that fn throws; "(no error)" when none.
inline std::string ErrorOf(const std::function<void()>& fn) {
  // Only engine::Error is turned into text; an exception of another type passes through and fails
  // the calling test.
  try {
    fn();
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "(no error)";
}
// The error a 32-bit parse of text ends with.
inline std::string ParseInt32Error(const std::string& text) {
  return ErrorOf([&] { engine::text::ParseInt32(text); });
}

// Kept an aggregate so that tests can name just the members they change, as in {.buildTypeConfig =
// false}. Designated initializers must follow the declaration order. The default buildNo and
// packedHash fit the record "d#n#G#100" that suites serve for build 45.
struct PackageOptions {
  std::string buildType = "release";
  int buildNo = 45;
  std::string packedHash = "G";
  bool defaultConfig = true;
  bool buildTypeConfig = true;
  // The common bundle is not listed because WritePackage writes it in any case. Leaving out a name
  // here is how a test gets a package without that bundle.
  std::vector<std::string> builtInBundles = {"root", "ui_new", "builtin_sound", "so", "scene"};
};

// A test usually goes through these steps: start the server and serve its files, write the
// package, give consent, boot, then step frames until a log line or state appears. The order of
// the first two matters because the package contains the server's address, and consent has to be
// stored before the start scene looks for it.
class LaunchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // State left by an earlier test in the same process goes first; the registrations below would
    // be lost if the reset came after them.
    ResetAll();
    RegisterLaunchComponents();
    launch::RegisterHostModule();
    // The keys must exist before SetFacts, which publishes the public half to the application. The
    // private half stays in the fixture and signs the records.
    keys_ = engine::GenerateEd25519KeyPair();
    SetFacts();
    engine::Preferences::Open((dir_ / "prefs.json").string());
    // The handler records the address instead of opening a browser. It holds this, so it may run
    // only while the fixture lives.
    engine::Application::SetOpenURLHandler([this](const std::string& url) { openedUrls_.push_back(url); });
  }

  void TearDown() override {
    // Engine state goes before the server, so whatever requests are still open are dropped while
    // their peer is running.
    ResetAll();
    server_.reset();
  }

  static void ResetAll() { testsupport::ResetLaunchState(); }

  fs::path Package() const { return dir_ / "app"; }
  fs::path StreamingAssetsDir() const { return Package() / "StreamingAssets"; }
  fs::path BuiltIn() const { return StreamingAssetsDir() / "BuiltInAB"; }
  fs::path DataDir() const { return dir_ / "data"; }
  // With the standard facts and build 45 this is data/com.example.test/1.2.3-45 under the
  // temporary folder. The number comes from the last WritePackage, so a path taken before a
  // package with another build number points elsewhere.
  std::string StoreFolder() const {
    return (DataDir() / "com.example.test").string() + "/1.2.3-" + std::to_string(storeBuildNo_);
  }

  void SetFacts(bool withKey = true) {
    engine::AppFacts facts;
    facts.version = "1.2.3";
    facts.identifier = "com.example.test";
    facts.dataPath = Package().string();
    facts.streamingAssetsPath = StreamingAssetsDir().string();
    facts.persistentDataPath = DataDir().string();
    facts.settings = {{"version", "1.2.3"}, {"identifier", "com.example.test"}, {"agreementServer", "agree.example.test"}};
    // Without the key the setting is absent altogether, not empty, which lets a test run an
    // application that was given no bundle key.
    if (withKey) facts.settings["bundlePublicKey"] = keys_.publicKey;
    engine::Application::SetFacts(facts);
  }

  // The server base URL the configuration names; a closed port when no server runs.
  std::string BaseUrl() const { return server_ ? server_->baseUrl() : "https://127.0.0.1:9"; }

  // The braces stay in the text as placeholders for the code under test to fill. With android,
  // 1.2.3 and 45 the last address becomes base/android/1.2.3/45/commonversion.txt, the same as
  // RecordUrl("1.2.3", 45). The server mode follows options_.buildType, so "release" gives
  // internal-release. Only the bundle address follows bundleBase_; the two text files stay with
  // server_.
  std::string ConfigText() const {
    std::string base = BaseUrl();
    std::string bundleBase = bundleBase_.empty() ? base : bundleBase_;
    return "{\"assetBundle\": {\"baseUrl\": \"" + bundleBase + "/bundles/{0}\"}, \"gameSvrs\": [{\"serverMode\": \"internal-" +
           options_.buildType + "\", \"gdVersionMappingUrl\": \"" + base +
           "/{0}/versionmapping.txt\", \"gdAbVersionUrl\": \"" + base + "/{0}/{1}/{2}/commonversion.txt\"}]}";
  }

  // The server address is fixed into the files at the time of this call. After a later StartServer
  // or a change of bundleBase_ the package has to be written again.
  void WritePackage(PackageOptions options = {}) {
    // Stored before anything is written, because ConfigText reads the build type from options_.
    options_ = options;
    storeBuildNo_ = options.buildNo;
    auto sa = StreamingAssetsDir();
    testsupport::WriteTextFile(sa / "buildinfo.json", "{\"buildType\": \"" + options.buildType +
                                                          "\", \"android\": {\"buildNo\": " +
                                                          std::to_string(options.buildNo) + "}}");
    // A test may write the package more than once. Removing both layers first makes a flag of
    // false mean that the file is absent, even if the previous call created it. A layer of a
    // different build type is left alone.
    fs::remove(sa / "config" / "default.json");
    fs::remove(sa / "config" / (options.buildType + ".json"));
    if (options.defaultConfig) testsupport::WriteTextFile(sa / "config" / "default.json", ConfigText());
    // This layer holds just a chat section, so in a standard package the servers and the bundle
    // address must come from default.json.
    if (options.buildTypeConfig)
      testsupport::WriteTextFile(sa / "config" / (options.buildType + ".json"), "{\"chat\": {\"enabled\": true}}");
    testsupport::WriteTextFile(Package() / "Resources" / "CommonVersionInfo.asset.json",
                               "{\"$type\": \"CommonVersionInfo\", \"hash\": \"" + options.packedHash + "\"}");
    testsupport::WriteTextFile(Package() / "Scenes" / "DontDestroyOnLoadScene.scene.json", kBootScene);
    testsupport::WriteTextFile(Package() / "Scenes" / "StartScene.scene.json", kStartScene);
    testsupport::WriteBundle(BuiltIn() / "common", CommonAssets());
    // Bundles are written but not removed, so a second call with a shorter list leaves the earlier
    // ones in place.
    for (const auto& name : options.builtInBundles) {
      // The scene bundle carries the real LaunchScene and makes it loadable. The other bundles
      // only need to open, so a short text is enough.
      if (name == "scene")
        testsupport::WriteBundle(BuiltIn() / "scene", {{"LaunchScene.scene.json", "Scene", kLaunchScene}});
      else
        testsupport::WriteBundle(BuiltIn() / name, {{"readme.txt", "TextAsset", "bundle " + name}});
    }
  }

  // --- data server ----------------------------------------------------------
  fs::path ServerRoot() const { return dir_ / "server"; }

  // Each call makes new certificates and a new server on the same folder, so files served earlier
  // remain available. With trusted set to false the server presents the other certificate pair
  // while the client gets the same CA file, which makes the TLS check the point of failure.
  void StartServer(bool https = true, std::uint64_t rate = 0, std::optional<std::uint64_t> cutAfter = {},
                   bool trusted = true) {
    // The old server ends before its certificate files are written anew. The request log is not
    // cleared, so requests to both servers add up in ServerRequests.
    server_.reset();
    certs_ = testsupport::TestCerts::Generate(dir_ / "certs");
    fs::create_directories(ServerRoot());
    dataserver::Options o;
    o.root = ServerRoot();
    if (https) {
      o.certFile = trusted ? certs_.serverCert : certs_.untrustedCert;
      o.keyFile = trusted ? certs_.serverKey : certs_.untrustedKey;
    }
    o.rate = rate;
    o.cutAfter = cutAfter;
    o.log = &serverLog_;
    server_ = std::make_unique<dataserver::DataServer>(o);
    server_->Start();
    // The client must know the test CA before the first request, since no system store holds it.
    engine::http::SetExtraCaFile(certs_.caCert.string());
  }

  void ServeMapping(const std::string& text) { testsupport::WriteTextFile(ServerRoot() / "android" / "versionmapping.txt", text); }
  void ServeRecord(const std::string& version, int buildNo, const std::string& text) {
    // The path mirrors the third address in ConfigText: version 1.2.3 and build 45 land in
    // android/1.2.3/45/commonversion.txt.
    testsupport::WriteTextFile(ServerRoot() / "android" / version / std::to_string(buildNo) / "commonversion.txt", text);
  }
  // Serves a common bundle under bundles/<folder>/n.<hash>; returns its bytes.
  // padding adds that many incompressible bytes, for a transfer that lasts.
  std::string ServeBundle(const std::string& hash, const std::string& tag = "downloaded", std::size_t padding = 0,
                          const std::string& folder = "d") {
    // Folder and file prefix match the fields "d#n" at the front of the records, so hash H is
    // found at bundles/d/n.H. A record with another folder needs the same folder here and in
    // BundleUrl.
    auto path = ServerRoot() / "bundles" / folder / ("n." + hash);
    auto assets = CommonAssets(tag);
    if (padding > 0) {
      std::string noise(padding, '\0');
      // The start value is fixed, so every run produces the same bytes. It must not be zero:
      // shifts and exclusive-or would then yield zeros for ever, and the padding would shrink to
      // almost nothing when compressed.
      std::uint32_t x = 2463534242u;
      for (auto& c : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
      }
      assets.push_back({"padding.bin", "TextAsset", noise});
    }
    testsupport::WriteBundle(path, assets);
    // The bytes are read back from disk, so size and signature in a record are made from exactly
    // what the server will send.
    return testsupport::ReadTextFile(path);
  }
  std::string MappingUrl() const { return BaseUrl() + "/android/versionmapping.txt"; }
  std::string RecordUrl(const std::string& version, int buildNo) const {
    return BaseUrl() + "/android/" + version + "/" + std::to_string(buildNo) + "/commonversion.txt";
  }
  std::string BundleUrl(const std::string& hash, const std::string& folder = "d") const {
    return BaseUrl() + "/bundles/" + folder + "/n." + hash;
  }
  // The error text that a request of our own for url ends with. Polls the
  // HTTP client directly: call it only while no chain is running.
  std::string RequestError(const std::string& url) {
    auto request = engine::http::Request::Get(url);
    request.Send();
    // At least one millisecond passes per round, so the wait lasts ten seconds or more before
    // giving up. After a timeout the result is whatever error text the unfinished request holds at
    // that point.
    for (int i = 0; i < 10000 && !request.IsDone(); ++i) {
      engine::http::PollFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return request.error();
  }
  // The record's fifth field for bytes stored under hash.
  std::string Sign(const std::string& bytes, const std::string& hash = "H") const {
    return testsupport::BundleSignature(bytes, hash, keys_.privateKey);
  }
  // A signed record "d#n#hash#size#signature" for a served bundle; size: the
  // record's fourth field when it is not the bytes' size (the signature is
  // then made over that size, as a publisher who got it wrong would).
  std::string SignedRecord(const std::string& hash, const std::string& bytes,
                           std::optional<std::int64_t> size = std::nullopt) const {
    // Without a size the record is truthful: 5000 bytes under H give d#n#H#5000#signature.
    std::int64_t recordSize = size.value_or(static_cast<std::int64_t>(bytes.size()));
    // A negative size cannot be handed on as an unsigned number: -1 would wrap to the largest
    // 64-bit value. Such a record keeps the negative number in its field while the signature is
    // made without an explicit size.
    std::string signature =
        recordSize < 0 ? Sign(bytes, hash)
                       : testsupport::BundleSignature(bytes, hash, keys_.privateKey, static_cast<std::uint64_t>(recordSize));
    return "d#n#" + hash + "#" + std::to_string(recordSize) + "#" + signature;
  }
  // A second server on the same folder (after StartServer), e.g. for
  // bundles only: set bundleBase_ to its baseUrl before WritePackage.
  std::unique_ptr<dataserver::DataServer> ExtraServer(bool trusted, std::uint64_t rate = 0,
                                                      std::optional<std::uint64_t> cutAfter = {}) {
    // It needs the certificates that StartServer generated and speaks HTTPS in either case. The
    // caller owns the server and must let it go before the fixture ends, because it writes to
    // serverLog_; a local variable in the test body does that.
    dataserver::Options o;
    o.root = ServerRoot();
    o.certFile = trusted ? certs_.serverCert : certs_.untrustedCert;
    o.keyFile = trusted ? certs_.serverKey : certs_.untrustedKey;
    o.rate = rate;
    o.cutAfter = cutAfter;
    o.log = &serverLog_;
    auto server = std::make_unique<dataserver::DataServer>(o);
    server->Start();
    return server;
  }
  std::vector<std::string> ServerRequests() const {
    std::vector<std::string> lines;
    // One element per logged line, from all servers of this fixture since the test began. The list
    // is empty when none was started.
    std::istringstream in(serverLog_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // --- running ------------------------------------------------------------------
  void Consent() {
    // An answer that is already stored stays as it is, so a test can set another value first, and
    // calling this again after NewRun does no harm.
    if (!engine::Preferences::HasKey("PrivatePolicy")) engine::Preferences::SetInt("PrivatePolicy", 1);
  }
  // A new process: engine and class-wide state start anew, the preference
  // file and the store stay.
  void NewRun() {
    // The keys, the certificates and the server belong to the fixture and survive, so records
    // signed before the restart stay valid. The CA path and the facts are engine state and have to
    // be set again.
    ResetAll();
    engine::Preferences::Open((dir_ / "prefs.json").string());
    engine::http::SetExtraCaFile(certs_.caCert.string());
    SetFacts();
    RegisterLaunchComponents();
    launch::RegisterHostModule();
    // Cleared last, so that the log of the new run starts empty even if the steps above wrote to
    // it.
    log_.Clear();
  }
  // This only files the request. The boot scene appears with the next frame and the start scene
  // after that, so callers have to step frames.
  void Boot() { engine::SceneManager::LoadSceneAsync("DontDestroyOnLoadScene", engine::LoadSceneMode::Single); }

  // Steps frames until done() holds; false after maxFrames. Frames are
  // paced a little so that network transfers can progress.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      // The condition is tested before stepping, so one that already holds costs no frame. The
      // test after the loop covers the result of the very last frame.
      if (done()) return true;
      engine::Engine::Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The search covers everything since the last Clear. Waiting for a line that an earlier phase
  // already logged returns at once, so clear the log before waiting for a repetition.
  bool Logged(LogLevel level, const std::string& text) const { return log_.Contains(level, text); }
  bool SceneLoaded(const std::string& name) const { return engine::SceneManager::GetSceneByName(name).IsValid(); }
  bool RunUntilLogged(LogLevel level, const std::string& text, int maxFrames = 2000) {
    return RunUntil([&] { return Logged(level, text); }, maxFrames);
  }

  engine::ui::Button* FindButton(const std::string& name) const {
    // Only active buttons are searched, so the buttons of the consent panel are not found while
    // the panel is hidden. A null result can therefore mean hidden as well as missing.
    for (auto* button : engine::ui::Button::ActiveButtons())
      if (button->gameObject()->name() == name) return button;
    return nullptr;
  }

  StartController* Controller() const {
    auto all = engine::FindComponents<StartController>();
    // Null until the start scene has been loaded, so tests wait for a non-null result before using
    // it. With several controllers the last one found is taken.
    return all.empty() ? nullptr : all.back();
  }
  StartSceneUI* Screen() const {
    auto all = engine::FindComponents<StartSceneUI>();
    return all.empty() ? nullptr : all.back();
  }

  // Lua global LoadOrder as a list.
  std::vector<std::string> LoadOrder() const {
    lua_State* L = engine::Interpreter::State();
    std::vector<std::string> out;
    lua_getglobal(L, "LoadOrder");
    // Before any assembly has run the global is nil, and the result is an empty list.
    if (lua_istable(L, -1)) {
      // Lua lists count from 1. Each string is copied into out before its value is popped, because
      // Lua may free it afterwards.
      for (lua_Integer i = 1; i <= luaL_len(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        out.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
      }
    }
    // Takes the global itself off again, whether or not it was a table, so the stack ends as it
    // began.
    lua_pop(L, 1);
    return out;
  }

  std::vector<std::string> InfoLines() const { return log_.Lines(LogLevel::Info); }

  // Index of the first entry with this text at or after `from`; -1 when none.
  int IndexOf(const std::string& text, int from = 0) const {
    const auto& entries = log_.Entries();
    for (int i = from; i < static_cast<int>(entries.size()); ++i)
      if (entries[static_cast<std::size_t>(i)].text == text) return i;
    return -1;
  }

  // Must stay above dir_, which is initialised from it. Being declared first it is also destroyed
  // last, after the members that use files in the folder.
  testsupport::TempDir tmp_{"starthost-launch"};
  const fs::path dir_ = tmp_.path();
  engine::Ed25519KeyPair keys_;
  PackageOptions options_;
  int storeBuildNo_ = 45;
  std::string bundleBase_;  // empty: the bundles come from server_
  engine::CapturingLogSink log_;
  std::vector<std::string> openedUrls_;
  testsupport::TestCerts certs_;
  // Must stay above server_: members are destroyed in reverse order, so the server ends while the
  // stream it writes to still exists.
  std::ostringstream serverLog_;
  std::unique_ptr<dataserver::DataServer> server_;
};

}  // namespace launchtest
