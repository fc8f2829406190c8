// The whole launch as a user sees it: build/starthost runs a copy of the
// sample package against a data server on 127.0.0.1 over HTTPS with a test CA.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DataServer.h"
#include "engine/net/Signature.h"
#include "support/BundleSigning.h"
#include "support/PlayerRun.h"
#include "support/TestBundles.h"
#include "support/TestCerts.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kAssemblies = {
    "QVGameBase.dll.bytes",      "QVEcsBase.dll.bytes",       "QVGameAssembly.dll.bytes",
    "QVWorldSystems.dll.bytes",  "QVGameLauncher.dll.bytes",  "QVGameUISideMenu.dll.bytes",
    "QVGameUIMailBox.dll.bytes", "QVTutorial.dll.bytes"};

using testsupport::Lines;
using testsupport::ReplaceAll;

}  // namespace

class PlayerLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    certs_ = testsupport::TestCerts::Generate(dir_ / "certs");
    keys_ = engine::GenerateEd25519KeyPair();
    fs::copy(std::string(STARTHOST_BUILD_DIR) + "/examples/app", App(), fs::copy_options::recursive);
  }
  void TearDown() override {
    server_.reset();
  }

  fs::path App() const { return dir_ / "app"; }
  fs::path Data() const { return dir_ / "data"; }
  fs::path Root() const { return dir_ / "server"; }
  std::string Store() const { return (Data() / "com.example.starthost" / "1.2.3-50").string(); }
  std::string Base() const { return server_->baseUrl(); }
  // The names in the store folder, hidden ones included; none when it is missing.
  std::vector<std::string> StoreEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Store(), ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts (or restarts, on the same port) the data server; the package's
  // configuration names its address and app.json the key of the bundle signer.
  void StartServer(bool trustedCert = true, std::uint64_t rate = 0) {
    int port = server_ ? server_->port() : 0;
    server_.reset();
    log_ = std::make_unique<std::ostringstream>();
    dataserver::Options o;
    o.root = Root();
    o.port = port;
    o.certFile = trustedCert ? certs_.serverCert : certs_.untrustedCert;
    o.keyFile = trustedCert ? certs_.serverKey : certs_.untrustedKey;
    o.rate = rate;
    o.log = log_.get();
    fs::create_directories(Root());
    server_ = std::make_unique<dataserver::DataServer>(o);
    server_->Start();
    auto config = App() / "StreamingAssets" / "config";
    for (const char* name : {"default.json", "dev.json"})
      testsupport::WriteTextFile(config / name,
                                 ReplaceAll(testsupport::ReadTextFile(config / name), "https://127.0.0.1:18443", Base()));
    auto app = nlohmann::json::parse(testsupport::ReadTextFile(App() / "app.json"));
    app["bundlePublicKey"] = keys_.publicKey;
    testsupport::WriteTextFile(App() / "app.json", app.dump(2));
  }

  // The server's request lines so far; stops the server first so that every
  // transfer has ended and been logged.
  std::vector<std::string> StopServer() {
    server_->Stop();
    return Lines(log_->str());
  }

  // A newer common bundle on the server: the sample's game code, its
  // launcher telling that it is the downloaded copy, signed for app.json.
  void ServeNewerCommon() {
    fs::path source = fs::path(STARTHOST_SOURCE_DIR) / "examples" / "app" / "bundles" / "common";
    std::vector<testsupport::BundleAsset> assets;
    for (const auto& name : kAssemblies) {
      std::string code = testsupport::ReadTextFile(source / name);
      if (name == "QVGameLauncher.dll.bytes")
        code = ReplaceAll(code, "the game has taken over", "the downloaded game has taken over");
      assets.push_back({name, "TextAsset", code});
    }
    assets.push_back({"AssetBundleMap.asset", "AssetBundleMap", testsupport::ReadTextFile(source / "AssetBundleMap.asset")});
    auto bundle = Root() / "bundles" / "common" / "common.served-2";
    testsupport::WriteBundle(bundle, assets);
    served_ = testsupport::ReadTextFile(bundle);
    std::string signature = testsupport::BundleSignature(served_, "served-2", keys_.privateKey);
    testsupport::WriteTextFile(Root() / "android" / "versionmapping.txt", "1.0.0_7=1.0.1_8\n1.2.3_45=1.2.4_50\n");
    testsupport::WriteTextFile(Root() / "android" / "1.2.4" / "50" / "commonversion.txt",
                               "common#common#served-2#" + std::to_string(served_.size()) + "#" + signature);
  }

  testsupport::PlayerOutcome Start(std::vector<std::string> args) {
    if (std::find(args.begin(), args.end(), "--fps") == args.end()) args.insert(args.begin(), {"--fps", "500"});
    args.insert(args.begin(), {"--app", App().string(), "--data", Data().string()});
    return testsupport::RunPlayer(args, dir_);
  }
  std::string CaFile() const { return certs_.caCert.string(); }

  // The log of a launch that ends in the game's hands; `downloaded` adds the
  // download and store lines.
  std::string LaunchLog(bool downloaded) const {
    std::string log =
        "info: [DownloadVersionMapping] " + Base() + "/android/versionmapping.txt\n"
        "info: [VersionMapping] 1.0.0_7=1.0.1_8\n1.2.3_45=1.2.4_50\n\n"
        "info: [ReloadBuildInfo] CurVersion = 1.2.4 | CurBuildNo = 50\n"
        "info: [DownloadCommonABVersion] " + Base() + "/android/1.2.4/50/commonversion.txt\n";
    if (downloaded)
      log += "info: [DownloadCommonAB] " + Base() + "/bundles/common/common.served-2\n"
             "info: UpdateDllAB: " + Store() + "\n"
             "info: UpdateDllAB Success\n";
    log += "info: LoadFromFile: " + Store() + "/common\n";
    for (const auto& name : kAssemblies) log += "info: " + name + "\n";
    log +=
        "info: SceneChange: SceneHelper - calling LoadSceneAsync LaunchScene\n"
        "info: [Game] launch v1.2.4r50 (android, dev)\n"
        "info: [Game] content-bundle map holds 8 bundles\n"
        "info: [Game] assemblies: QVGameBase, QVEcsBase, QVGameAssembly, QVWorldSystems, QVGameLauncher, "
        "QVGameUISideMenu, QVGameUIMailBox, QVTutorial\n"
        "info: [Game] roster: 3 squads, Brann leads\n"
        "info: SceneChange: SceneHelper - calling UnloadSceneAsync StartScene\n"
        "info: [Game] start scene unloaded; the downloaded game has taken over\n"
        "info: SceneChange: SceneHelper - new scene loaded LaunchScene\n";
    return log;
  }

  const std::string kConsentButtons =
      "buttons:\n"
      "  [1] OK: Agree\n"
      "  [2] Close: Decline and quit\n"
      "  [3] UserAgreement: User agreement\n"
      "  [4] PrivacyPolicy: Privacy policy\n";

  testsupport::TempDir tmp_{"starthost-playerlaunch"};
  const fs::path dir_ = tmp_.path();
  testsupport::TestCerts certs_;
  engine::Ed25519KeyPair keys_;
  std::unique_ptr<std::ostringstream> log_;
  std::unique_ptr<dataserver::DataServer> server_;
  std::string served_;
};

TEST_F(PlayerLaunch, ConsentOnceThenTheStoredDownloadServesTheNextRun) {
  StartServer();
  ServeNewerCommon();

  auto first = Start({"--ca-file", CaFile(), "--press", "OK", "--exit-on-scene", "LaunchScene", "--max-frames", "5000"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, LaunchLog(true));
  EXPECT_EQ(first.out, kConsentButtons + "pressed: OK\nbuttons: none\n");
  EXPECT_EQ(testsupport::ReadTextFile(Store() + "/common"), served_);
  EXPECT_EQ(StopServer(), (std::vector<std::string>{
                              "GET /android/versionmapping.txt 200 34",
                              "GET /android/1.2.4/50/commonversion.txt 200 " +
                                  std::to_string(testsupport::ReadTextFile(Root() / "android/1.2.4/50/commonversion.txt").size()),
                              "GET /bundles/common/common.served-2 200 " + std::to_string(served_.size())}));

  // Same data folder: consent is stored, the stored copy is current.
  StartServer();
  auto second = Start({"--ca-file", CaFile(), "--exit-on-scene", "LaunchScene", "--max-frames", "5000"});
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err, LaunchLog(false));
  EXPECT_EQ(second.out, "");
  auto requests = StopServer();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET /android/versionmapping.txt 200", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET /android/1.2.4/50/commonversion.txt 200", 0), 0u);
}

TEST_F(PlayerLaunch, WithoutConsentTheRunWaitsAtThePanelAndAsksNothing) {
  StartServer();
  ServeNewerCommon();
  auto r = Start({"--ca-file", CaFile(), "--exit-on-scene", "LaunchScene", "--max-frames", "60"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "error: stopped after 60 frames (--max-frames)\n");
  EXPECT_EQ(r.out, kConsentButtons);
  EXPECT_EQ(StopServer(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Store()));
}

TEST_F(PlayerLaunch, DecliningQuitsWithoutStoringConsent) {
  StartServer();
  auto r = Start({"--ca-file", CaFile(), "--press", "Close", "--max-frames", "60"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kConsentButtons + "pressed: Close\n");
  EXPECT_EQ(StopServer(), std::vector<std::string>{});
  auto prefs = Data() / "prefs.json";
  EXPECT_TRUE(!fs::exists(prefs) || testsupport::ReadTextFile(prefs).find("PrivatePolicy") == std::string::npos);
}

// The process ends (here at --max-frames) while the bundle is still coming:
// the run ends cleanly and nothing is stored.
TEST_F(PlayerLaunch, EndingDuringTheDownloadStoresNothing) {
  StartServer(true, 2000);
  ServeNewerCommon();
  auto r = Start({"--ca-file", CaFile(), "--press", "OK", "--exit-on-scene", "LaunchScene", "--max-frames", "100"});
  EXPECT_EQ(r.code, 3);
  auto lines = Lines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[lines.size() - 2], "info: [DownloadCommonAB] " + Base() + "/bundles/common/common.served-2");
  EXPECT_EQ(lines.back(), "error: stopped after 100 frames (--max-frames)");
  EXPECT_EQ(StoreEntries(), std::vector<std::string>{}) << "no copy, and the download's file went with the run";
  EXPECT_EQ(testsupport::ReadTextFile(Data() / "prefs.json").find("CommonVersion"), std::string::npos);
}

// A run killed while the bundle comes leaves the download's file behind; the
// next start removes it, downloads anew and stores the bundle.
TEST_F(PlayerLaunch, AKillDuringTheDownloadLeavesNothingAfterTheNextStart) {
  StartServer(true, 1000);
  ServeNewerCommon();
  std::vector<std::string> args{"--app", App().string(), "--data", Data().string(), "--ca-file", CaFile(),
                                "--press", "OK", "--fps", "500", "--max-frames", "100000"};
  pid_t player = testsupport::StartPlayer(args, dir_);
  ASSERT_GT(player, 0);
  const std::string partial = ".common.tmp-" + std::to_string(player) + "-";
  auto downloading = [&] {
    for (const auto& name : StoreEntries())
      if (std::error_code ec; name.starts_with(partial) && fs::file_size(fs::path(Store()) / name, ec) > 0 && !ec)
        return true;
    return false;
  };
  for (int i = 0; i < 4000 && !downloading(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  bool caught = downloading();
  ::kill(player, SIGKILL);
  ::waitpid(player, nullptr, 0);
  ASSERT_TRUE(caught) << testsupport::ReadTextFile(dir_ / "err");
  auto left = StoreEntries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(partial)) << "a killed run removes nothing";

  StartServer();
  auto next = Start({"--ca-file", CaFile(), "--exit-on-scene", "LaunchScene", "--max-frames", "5000"});
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(next.err, LaunchLog(true));
  EXPECT_EQ(StoreEntries(), std::vector<std::string>{"common"});
  EXPECT_EQ(testsupport::ReadTextFile(Store() + "/common"), served_);
}

// A server the player cannot trust: the test CA not given, or a certificate
// the CA did not sign. Both requests fail in the handshake, so the server
// answers nothing, the chain stops at the start screen and the scripted run
// ends there.
struct UntrustedCase {
  const char* name;
  bool trustedCert;
  bool giveCa;
};

class PlayerUntrusted : public PlayerLaunch, public ::testing::WithParamInterface<UntrustedCase> {};

TEST_P(PlayerUntrusted, TheChainStopsBeforeAnyDownload) {
  StartServer(GetParam().trustedCert);
  ServeNewerCommon();
  // Frames enough for both handshakes to fail, also where the system CA
  // store loads slowly (sanitizer builds).
  std::vector<std::string> args = {"--press", "OK", "--exit-on-scene", "LaunchScene", "--fps", "1000", "--max-frames", "1500"};
  if (GetParam().giveCa) args.insert(args.end(), {"--ca-file", CaFile()});
  auto r = Start(args);
  EXPECT_EQ(r.code, 4);
  auto lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 5u) << r.err;
  EXPECT_EQ(lines[0], "info: [DownloadVersionMapping] " + Base() + "/android/versionmapping.txt");
  EXPECT_EQ(lines[1].rfind("error: SSL certificate problem: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "info: [DownloadCommonABVersion] " + Base() + "/android/1.2.3/45/commonversion.txt");
  EXPECT_EQ(lines[3].rfind("error: SSL certificate problem: ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "error: the launch stopped after the failure: " + lines[3].substr(7));
  EXPECT_EQ(StopServer(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Data() / "com.example.starthost"));
}

INSTANTIATE_TEST_SUITE_P(Certificates, PlayerUntrusted,
                         ::testing::Values(UntrustedCase{"TestCaNotGiven", true, false},
                                           UntrustedCase{"SignedByNoTrustedCa", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });
