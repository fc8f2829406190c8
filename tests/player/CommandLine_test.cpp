// The player's command line as a script meets it: usage errors that end a run
// before it starts, and scripted runs that end at once, with exit status 4,
// when their launch has stopped. build/starthost runs a copy of the sample
// package against a plain-HTTP data server on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataServer.h"
#include "support/CaseName.h"
#include "support/PlayerRun.h"
#include "support/TempDir.h"
#include "support/TestBundles.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Lines;
using testsupport::PlayerOutcome;

const std::string kStopped = "error: the launch stopped after the failure: ";

}  // namespace

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(STARTHOST_BUILD_DIR) + "/examples/app", App(), fs::copy_options::recursive);
  }

  fs::path App() const { return dir_ / "app"; }
  fs::path Root() const { return dir_ / "server"; }

  // Serves Root() and points the package's configuration at it.
  void StartServer() {
    fs::create_directories(Root() / "android");
    dataserver::Options o;
    o.root = Root();
    server_ = std::make_unique<dataserver::DataServer>(o);
    server_->Start();
    auto config = App() / "StreamingAssets" / "config";
    for (const char* name : {"default.json", "dev.json"})
      testsupport::WriteTextFile(config / name, testsupport::ReplaceAll(testsupport::ReadTextFile(config / name),
                                                                        "https://127.0.0.1:18443", server_->baseUrl()));
  }

  PlayerOutcome Start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--app", App().string(), "--data", (dir_ / "data").string(), "--fps", "500"});
    return testsupport::RunPlayer(args, dir_);
  }

  testsupport::TempDir tmp_{"starthost-commandline"};
  const fs::path dir_ = tmp_.path();
  std::unique_ptr<dataserver::DataServer> server_;
};

// --- usage errors ------------------------------------------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string firstLine;  // of stderr; the run never starts
};

class CommandLineUsage : public CommandLine, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CommandLineUsage, IsRefusedWithExitTwoBeforeAnythingRuns) {
  auto r = Start(GetParam().args);
  EXPECT_EQ(r.code, 2) << r.err;
  auto lines = Lines(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], GetParam().firstLine);
  EXPECT_EQ(r.err.find("info: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineUsage,
    ::testing::Values(
        UsageCase{"PressWithoutValue", {"--press"}, "--press: 1 required NAME missing"},
        UsageCase{"PressSwallowingAnOption",
                  {"--press", "--exit-on-scene", "LaunchScene"},
                  "--press: needs an object name, got \"--exit-on-scene\", which is taken for an option"},
        UsageCase{"PressSwallowingAShortOption",
                  {"--press", "-h"},
                  "--press: needs an object name, got \"-h\", which is taken for an option"},
        UsageCase{"PressOfAnEmptyName", {"--press", ""}, "--press: needs an object name, got an empty text"},
        UsageCase{"UnknownCulture", {"--culture", "xx_QQ"}, "--culture: ICU knows no culture \"xx_QQ\""},
        UsageCase{"CultureOfAnUnknownRegion", {"--culture", "en_XX"}, "--culture: ICU knows no culture \"en_XX\""},
        UsageCase{"CultureThatIsNoName", {"--culture", "C"}, "--culture: ICU knows no culture \"C\""}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST_F(CommandLine, KnownCulturesAndLaterPressesAreTaken) {
  for (const char* culture : {"tr_TR", "de-DE", "es_419", "sr_Latn"}) {
    auto r = Start({"--culture", culture, "--press", "Nothing", "--exit-on-scene", "StartScene"});
    EXPECT_EQ(r.code, 0) << culture << ": " << r.err;
  }
}

// --- a stopped launch ----------------------------------------------------------

struct StopCase {
  const char* name;
  std::optional<std::string> record;  // the version record served; absent: none (404)
  bool scripted;                      // with --exit-on-scene
  int code;
};

class StoppedLaunch : public CommandLine, public ::testing::WithParamInterface<StopCase> {};

// A scripted run ends as soon as nothing can bring the scene, its last line
// naming the failure logged just before; an interactive one keeps waiting.
TEST_P(StoppedLaunch, EndsAtOnceOnlyWhenScripted) {
  StartServer();
  if (GetParam().record)
    testsupport::WriteTextFile(Root() / "android" / "1.2.3" / "45" / "commonversion.txt", *GetParam().record);
  // A bundle to download; the package has no signing key, so it is refused.
  testsupport::WriteBundle(Root() / "bundles" / "common" / "common.new-1", {{"QVGameBase.dll.bytes", "TextAsset", ""}});
  // Frames enough for the chain to stop also in sanitizer builds; fewer
  // where the run is to wait them out.
  std::vector<std::string> args = {"--press", "OK", "--max-frames", GetParam().scripted ? "5000" : "200"};
  if (GetParam().scripted) args.insert(args.end(), {"--exit-on-scene", "LaunchScene"});
  auto r = Start(args);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  auto lines = Lines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  if (GetParam().code == 4) {
    const std::string& failure = lines[lines.size() - 2];
    auto colon = failure.find(": ");
    ASSERT_TRUE(failure.starts_with("error: ") || failure.starts_with("warning: ")) << r.err;
    EXPECT_EQ(lines.back(), kStopped + failure.substr(colon + 2));
  } else {
    EXPECT_EQ(lines.back(), "error: stopped after 200 frames (--max-frames)");
  }
  EXPECT_EQ(r.out.find("buttons: none\n"), r.out.size() - 14) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Failures, StoppedLaunch,
                         ::testing::Values(StopCase{"RecordMissing", std::nullopt, true, 4},
                                           StopCase{"RecordMissingInteractive", std::nullopt, false, 3},
                                           StopCase{"RecordTooShort", "common#common#new-1", true, 4},
                                           StopCase{"DownloadRefused", "common#common#new-1#30", true, 4},
                                           StopCase{"DownloadRefusedInteractive", "common#common#new-1#30", false, 3}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST_F(CommandLine, TheStopLineNamesTheRecordFailure) {
  StartServer();
  auto r = Start({"--press", "OK", "--exit-on-scene", "LaunchScene", "--max-frames", "5000"});
  EXPECT_EQ(r.code, 4);
  auto lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 5u) << r.err;
  EXPECT_EQ(lines[0], "info: [DownloadVersionMapping] " + server_->baseUrl() + "/android/versionmapping.txt");
  EXPECT_EQ(lines[1], "error: HTTP/1.1 404 Not Found");
  EXPECT_EQ(lines[2], "info: [DownloadCommonABVersion] " + server_->baseUrl() + "/android/1.2.3/45/commonversion.txt");
  EXPECT_EQ(lines[3], "error: HTTP/1.1 404 Not Found");
  EXPECT_EQ(lines[4], kStopped + "HTTP/1.1 404 Not Found");
}

// A failure logged while the consent panel waits is no stop: its buttons are
// still a way on.
TEST_F(CommandLine, AFailureBeforeConsentKeepsTheRunWaiting) {
  testsupport::WriteTextFile(App() / "StreamingAssets" / "buildinfo.json", R"({"android": {"buildNo": 45}})");
  auto r = Start({"--exit-on-scene", "LaunchScene", "--max-frames", "30"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("error: Accessing buildType before set\n"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("error: stopped after 30 frames (--max-frames)\n")) << r.err;
}
