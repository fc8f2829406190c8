#include "identity/Build.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "identity/IdentityTestPackage.h"

using engine::LogLevel;

namespace {

constexpr const char* kBuildNoWarning = "Accessing buildNo before set";
constexpr const char* kBuildTypeError = "Accessing buildType before set";

const char* kReleaseDoc = R"({"buildType": "release", "jumpSDK": false, "android": {"buildNo": 45}})";

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override { Build::ResetForTests(); }
  void TearDown() override { Build::ResetForTests(); }

  // Loads a document under the given application version text.
  void Load(const std::string& appVersion, const std::string& document) {
    package_ = std::make_unique<IdentityTestPackage>(appVersion);
    package_->WriteBuildInfo(document);
    Build::LoadBuildInfo();
  }

  std::unique_ptr<IdentityTestPackage> package_;
};

template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST_F(BuildTest, PackedIdentityGivesEveryTextForm) {
  Load("1.2.3", kReleaseDoc);
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::VersionNumberOnly(), "1.2.3");
  EXPECT_EQ(Build::Version(), "v1.2.3");
  EXPECT_EQ(Build::FullVer(), "v1.2.3r45");
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r45");
  EXPECT_EQ(Build::CurVersion(), "1.2.3");
  EXPECT_EQ(Build::BuildNo(), 45);
  EXPECT_EQ(Build::BuildType(), "release");
  EXPECT_FALSE(Build::IsTestBuild());
  EXPECT_FALSE(Build::JumpSDK());
  EXPECT_EQ(Build::VerMJ(), 1);
  EXPECT_EQ(Build::VerMN1(), 2);
  EXPECT_EQ(Build::VerMN2(), 3);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BuildTest, ReloadAdoptsVersionAndBuildNumberAndKeepsPackedOnes) {
  Load("1.2.3", kReleaseDoc);
  EXPECT_EQ(Build::FullVer(), "v1.2.3r45");
  engine::CapturingLogSink log;
  Build::ReloadBuildInfo("1.3.0", 50);
  EXPECT_EQ(log.Entries(),
            (std::vector<engine::LogEntry>{{LogLevel::Info, "[ReloadBuildInfo] CurVersion = 1.3.0 | CurBuildNo = 50"}}));
  EXPECT_EQ(Build::CurVersion(), "1.3.0");
  EXPECT_EQ(Build::VerMN1(), 3);
  EXPECT_EQ(Build::FullVer(), "v1.3.0r50");
  EXPECT_EQ(Build::Version(), "v1.3.0");
  EXPECT_EQ(Build::BuildNo(), 50);
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r45");
  EXPECT_EQ(Build::BuildType(), "release");
}

TEST_F(BuildTest, ReloadWithTwoPartVersionStoresTextAndNumberButNotTheNumbers) {
  Load("1.2.3", kReleaseDoc);
  ASSERT_EQ(Build::VerMJ(), 1);
  engine::CapturingLogSink log;
  EXPECT_EQ(MessageOf([] { Build::ReloadBuildInfo("1.3", 50); }), "[ReloadBuildInfo] invalid version number: 1.3");
  EXPECT_THROW(Build::ReloadBuildInfo("1.3", 50), engine::FormatError);
  EXPECT_TRUE(log.Entries().empty());  // no info line after a failure
  EXPECT_EQ(Build::CurVersion(), "1.3");
  EXPECT_EQ(Build::BuildNo(), 50);
  EXPECT_EQ(Build::VersionNumberOnly(), "1.2.3");
}

TEST_F(BuildTest, ReloadWithBadPartKeepsNumbersParsedBeforeIt) {
  Load("1.2.3", kReleaseDoc);
  ASSERT_EQ(Build::VersionNumberOnly(), "1.2.3");
  EXPECT_THROW(Build::ReloadBuildInfo("7.x.9", 50), engine::FormatError);
  // The earlier parse still counts as complete, so the mix is what reads see.
  EXPECT_EQ(Build::VersionNumberOnly(), "7.2.3");
  EXPECT_THROW(Build::ReloadBuildInfo("8.9.99999999999", 51), engine::OverflowError);
  EXPECT_EQ(Build::VersionNumberOnly(), "8.9.3");
  EXPECT_EQ(Build::CurVersion(), "8.9.99999999999");
  EXPECT_EQ(Build::BuildNo(), 51);
}

TEST_F(BuildTest, ReloadBeforeAnyParseMakesTheAppVersionIrrelevant) {
  Load("not a version", kReleaseDoc);
  Build::ReloadBuildInfo("2.0.1", 7);
  IdentityTestPackage::SetAppVersion("also not");
  EXPECT_EQ(Build::FullVer(), "v2.0.1r7");
  EXPECT_EQ(Build::NativeFullVer(), "valso notr45");
}

TEST_F(BuildTest, ReloadLogsRawBuildNumberWithoutTheGuard) {
  Load("1.2.3", kReleaseDoc);
  engine::CapturingLogSink log;
  Build::ReloadBuildInfo("1.2.4", 0);
  EXPECT_EQ(log.Entries(),
            (std::vector<engine::LogEntry>{{LogLevel::Info, "[ReloadBuildInfo] CurVersion = 1.2.4 | CurBuildNo = 0"}}));
}

struct LazyParseCase {
  const char* version;
  enum Outcome { Ok, WrongCount, BadPart, Overflow } outcome;
  const char* numbers;  // VersionNumberOnly when Ok
};

void PrintTo(const LazyParseCase& c, std::ostream* os) { *os << CaseName(c.version); }

class BuildLazyParse : public BuildTest, public ::testing::WithParamInterface<LazyParseCase> {};

TEST_P(BuildLazyParse, ParsesOrFailsOnEveryRead) {
  const auto& c = GetParam();
  Load(c.version, kReleaseDoc);
  std::vector<std::function<void()>> reads = {
      [] { Build::VerMJ(); },   [] { Build::VerMN1(); },           [] { Build::VerMN2(); },
      [] { Build::Version(); }, [] { Build::VersionNumberOnly(); }, [] { Build::FullVer(); }};
  if (c.outcome == LazyParseCase::Ok) {
    EXPECT_EQ(Build::VersionNumberOnly(), c.numbers);
    return;
  }
  for (int round = 0; round < 2; ++round) {
    for (auto& read : reads) {
      switch (c.outcome) {
        case LazyParseCase::WrongCount:
          EXPECT_EQ(MessageOf(read), std::string("invalid version number: ") + c.version);
          EXPECT_THROW(read(), engine::FormatError);
          break;
        case LazyParseCase::BadPart:
          EXPECT_THROW(read(), engine::FormatError);
          EXPECT_EQ(MessageOf(read).rfind("invalid version number", 0), std::string::npos);
          break;
        case LazyParseCase::Overflow:
          EXPECT_THROW(read(), engine::OverflowError);
          break;
        case LazyParseCase::Ok:
          break;
      }
    }
  }
  // The non-parsing members still work.
  EXPECT_EQ(Build::NativeFullVer(), std::string("v") + c.version + "r45");
  EXPECT_EQ(Build::CurVersion(), c.version);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, BuildLazyParse,
    ::testing::Values(LazyParseCase{"1.2.3.4", LazyParseCase::WrongCount, ""},
                      LazyParseCase{"1.2", LazyParseCase::WrongCount, ""},
                      LazyParseCase{"", LazyParseCase::WrongCount, ""},
                      LazyParseCase{"1..3", LazyParseCase::BadPart, ""},
                      LazyParseCase{"1.2.3a", LazyParseCase::BadPart, ""},
                      LazyParseCase{"1.2.0x3", LazyParseCase::BadPart, ""},
                      LazyParseCase{"1.2.\xC2\xA0" "3", LazyParseCase::BadPart, ""},
                      LazyParseCase{"1.2.2147483648", LazyParseCase::Overflow, ""},
                      LazyParseCase{"-2147483649.0.0", LazyParseCase::Overflow, ""},
                      LazyParseCase{"1.2.3", LazyParseCase::Ok, "1.2.3"},
                      LazyParseCase{" 1.2.3 ", LazyParseCase::Ok, "1.2.3"},
                      LazyParseCase{"\t1 . 2 .3\n", LazyParseCase::Ok, "1.2.3"},
                      LazyParseCase{"+01.-2.0003", LazyParseCase::Ok, "1.-2.3"},
                      LazyParseCase{"-2147483648.2147483647.0", LazyParseCase::Ok, "-2147483648.2147483647.0"}));

TEST_F(BuildTest, LazyParseIsCachedOnceItSucceeds) {
  Load("1.2.3", kReleaseDoc);
  EXPECT_EQ(Build::Version(), "v1.2.3");
  IdentityTestPackage::SetAppVersion("4.5.6");
  EXPECT_EQ(Build::Version(), "v1.2.3");
  EXPECT_EQ(Build::NativeFullVer(), "v4.5.6r45");  // unparsed text, read anew
}

TEST_F(BuildTest, LazyParseRetriesAfterAFailure) {
  Load("1.2", kReleaseDoc);
  EXPECT_THROW(Build::VerMJ(), engine::FormatError);
  IdentityTestPackage::SetAppVersion("3.4.5");
  EXPECT_EQ(Build::Version(), "v3.4.5");
}

TEST_F(BuildTest, ZeroBuildNumberWarnsOnEveryRead) {
  Load("1.2.3", R"({"buildType": "release", "android": {"buildNo": 0}})");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::FullVer(), "v1.2.3r0");
  EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{{LogLevel::Warning, kBuildNoWarning},
                                                           {LogLevel::Warning, kBuildNoWarning},
                                                           {LogLevel::Warning, kBuildNoWarning}}));
  log.Clear();
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r0");  // no guard on the packed number
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BuildTest, NegativeBuildNumberIsWrittenWithMinusSign) {
  Load("1.2.3", R"({"buildType": "qa", "android": {"buildNo": -5}})");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::FullVer(), "v1.2.3r-5");
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r-5");
  EXPECT_TRUE(log.Entries().empty());
}

struct TestBuildCase {
  const char* document;
  bool isTestBuild;
  std::size_t guardErrors;
};

void PrintTo(const TestBuildCase& c, std::ostream* os) { *os << CaseName(c.document); }

class BuildTestBuildRule : public BuildTest, public ::testing::WithParamInterface<TestBuildCase> {};

TEST_P(BuildTestBuildRule, ExactWordsOnly) {
  const auto& c = GetParam();
  Load("1.2.3", c.document);
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::IsTestBuild(), c.isTestBuild);
  EXPECT_EQ(log.Entries().size(), c.guardErrors);
  EXPECT_EQ(log.Count(LogLevel::Error, kBuildTypeError), c.guardErrors);
}

INSTANTIATE_TEST_SUITE_P(
    BuildTypes, BuildTestBuildRule,
    ::testing::Values(TestBuildCase{R"({"buildType": "dev"})", true, 0},
                      TestBuildCase{R"({"buildType": "cehua"})", true, 0},
                      TestBuildCase{R"({"buildType": "qa"})", true, 0},
                      TestBuildCase{R"({"buildType": "Dev"})", false, 0},
                      TestBuildCase{R"({"buildType": "QA"})", false, 0},
                      TestBuildCase{R"({"buildType": "dev "})", false, 0},
                      TestBuildCase{R"({"buildType": "release"})", false, 0},
                      TestBuildCase{R"({"buildType": "duzidu"})", false, 0},
                      TestBuildCase{R"({"buildType": "nightly"})", false, 0},
                      TestBuildCase{R"({"buildType": ""})", false, 3},
                      TestBuildCase{R"({"buildType": null})", false, 3},
                      TestBuildCase{R"({"android": {"buildNo": 45}})", false, 3}));

TEST_F(BuildTest, BuildTypeGuardReturnsWhatIsStored) {
  Load("1.2.3", R"({"buildType": ""})");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::BuildType(), std::optional<std::string>(""));
  Build::ResetForTests();
  EXPECT_EQ(Build::BuildType(), std::nullopt);
  EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{{LogLevel::Error, kBuildTypeError},
                                                           {LogLevel::Error, kBuildTypeError}}));
}

TEST_F(BuildTest, StateBeforeLoad) {
  IdentityTestPackage package("1.2.3");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::CurVersion(), std::nullopt);
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::BuildType(), std::nullopt);
  EXPECT_EQ(Build::ThirdParty(), nullptr);
  EXPECT_FALSE(Build::JumpSDK());
  EXPECT_EQ(Build::Version(), "v1.2.3");  // from the application's version text
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r0");
  EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{{LogLevel::Warning, kBuildNoWarning},
                                                           {LogLevel::Error, kBuildTypeError}}));
}

TEST_F(BuildTest, ThirdPartyIsTheDocumentsRecordSharedByEveryReader) {
  Load("1.2.3", R"({"buildType": "release", "jumpSDK": true,
                    "thirdParty": {"adjust": {"envSandbox": true}}, "android": {"buildNo": 45}})");
  auto first = Build::ThirdParty();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->adjust, nullptr);
  EXPECT_TRUE(first->adjust->envSandbox);
  EXPECT_EQ(Build::ThirdParty().get(), first.get());
  first->adjust->envSandbox = false;  // one record, not copies
  EXPECT_FALSE(Build::ThirdParty()->adjust->envSandbox);
  EXPECT_TRUE(Build::JumpSDK());
}

TEST_F(BuildTest, DocumentWithoutThirdPartyGivesAbsent) {
  Load("1.2.3", R"({"buildType": "release", "thirdParty": {}, "android": {"buildNo": 45}})");
  ASSERT_NE(Build::ThirdParty(), nullptr);
  EXPECT_EQ(Build::ThirdParty()->adjust, nullptr);
  package_->WriteBuildInfo(kReleaseDoc);
  Build::LoadBuildInfo();
  EXPECT_EQ(Build::ThirdParty(), nullptr);
}

TEST_F(BuildTest, LoadAfterReloadRestoresPackedValuesButNotTheNumbers) {
  Load("1.2.3", kReleaseDoc);
  Build::ReloadBuildInfo("1.3.0", 50);
  Build::LoadBuildInfo();
  EXPECT_EQ(Build::CurVersion(), "1.2.3");
  EXPECT_EQ(Build::BuildNo(), 45);
  EXPECT_EQ(Build::VersionNumberOnly(), "1.3.0");
  EXPECT_EQ(Build::FullVer(), "v1.3.0r45");
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r45");
}

TEST_F(BuildTest, MissingDocumentLeavesBuildNumberZeroAndLogsNothing) {
  IdentityTestPackage package("1.2.3");
  engine::CapturingLogSink log;
  Build::LoadBuildInfo();
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(Build::CurVersion(), "1.2.3");
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::BuildType(), std::nullopt);
  EXPECT_EQ(Build::ThirdParty(), nullptr);
  EXPECT_EQ(Build::FullVer(), "v1.2.3r0");
  EXPECT_EQ(log.Count(LogLevel::Warning, kBuildNoWarning), 2u);
  EXPECT_EQ(log.Count(LogLevel::Error, kBuildTypeError), 1u);
}

TEST_F(BuildTest, MissingDocumentAfterALoadResetsToUnset) {
  Load("1.2.3", kReleaseDoc);
  package_->Remove("StreamingAssets/buildinfo.json");
  Build::LoadBuildInfo();
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r0");
  EXPECT_EQ(log.Count(LogLevel::Warning, kBuildNoWarning), 1u);
}

TEST_F(BuildTest, DocumentWithoutAndroidLeavesBuildNumberZero) {
  Load("1.2.3", R"({"buildType": "dev", "ios": {"buildNo": 99}, "extra": [1, 2]})");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r0");
  EXPECT_TRUE(Build::IsTestBuild());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kBuildNoWarning});
}

struct RejectedDocumentCase {
  const char* document;
  const char* messageStart;
};

void PrintTo(const RejectedDocumentCase& c, std::ostream* os) { *os << CaseName(c.document); }

class BuildRejectedDocument : public BuildTest, public ::testing::WithParamInterface<RejectedDocumentCase> {};

TEST_P(BuildRejectedDocument, RaisesAndKeepsEveryEarlierValue) {
  Load("1.2.3", R"({"buildType": "qa", "jumpSDK": true, "thirdParty": {}, "android": {"buildNo": 45}})");
  Build::ReloadBuildInfo("1.3.0", 50);
  auto thirdParty = Build::ThirdParty();
  package_->WriteBuildInfo(GetParam().document);
  engine::CapturingLogSink log;
  std::string message = MessageOf([] { Build::LoadBuildInfo(); });
  // The error names the file before the reason.
  EXPECT_EQ(message.rfind(std::string("StreamingAssets buildinfo.json: ") + GetParam().messageStart, 0), 0u) << message;
  EXPECT_THROW(Build::LoadBuildInfo(), engine::FormatError);
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(Build::CurVersion(), "1.3.0");
  EXPECT_EQ(Build::BuildNo(), 50);
  EXPECT_EQ(Build::NativeFullVer(), "v1.2.3r45");
  EXPECT_EQ(Build::BuildType(), "qa");
  EXPECT_TRUE(Build::JumpSDK());
  EXPECT_EQ(Build::ThirdParty(), thirdParty);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BuildRejectedDocument,
    ::testing::Values(RejectedDocumentCase{R"({"buildType": "dev", )", "malformed JSON"},
                      RejectedDocumentCase{"", "malformed JSON"},
                      RejectedDocumentCase{"[1, 2]", "$: expected an object"},
                      RejectedDocumentCase{R"({"android": {"buildNo": "45"}})", "$.android.buildNo: expected an integer"},
                      RejectedDocumentCase{R"({"android": {"buildNo": 4294967296}})", "$.android.buildNo: number out of range"},
                      RejectedDocumentCase{R"({"android": {"buildNo": 4.5}})", "$.android.buildNo: expected an integer"},
                      RejectedDocumentCase{R"({"buildType": 3})", "$.buildType: expected a string"},
                      RejectedDocumentCase{R"({"jumpSDK": "true"})", "$.jumpSDK: expected true or false"},
                      RejectedDocumentCase{R"({"thirdParty": {"adjust": {"envSandbox": 1}}})",
                                           "$.thirdParty.adjust.envSandbox: expected true or false"}));

TEST_F(BuildTest, FixedValuesAndPlatformNames) {
  EXPECT_EQ(Build::BuildType_Release, "release");
  EXPECT_EQ(Build::BuildType_Dev, "dev");
  EXPECT_EQ(Build::BuildType_Cehua, "cehua");
  EXPECT_EQ(Build::BuildType_Qa, "qa");
  EXPECT_EQ(Build::BuildType_HW, "duzidu");
  EXPECT_EQ(Build::BuildNoForEditor(), "0");
  EXPECT_EQ(Build::PlayerPlatform(), "android");
  EXPECT_EQ(Build::InAppPlatform(), "google");
  EXPECT_EQ(Build::InAppPlatformForGameLog(), "GOOGLE_PLAY");
  EXPECT_FALSE(Build::IsInAppPlatformZQFake());
  EXPECT_FALSE(Build::IsInAppPlatformEngineFake());
  EXPECT_FALSE(Build::IsInAppPlatformFake());
}

TEST_F(BuildTest, ResetForTestsReturnsToProcessStart) {
  Load("1.2.3", R"({"buildType": "qa", "jumpSDK": true, "thirdParty": {}, "android": {"buildNo": 45}})");
  Build::ReloadBuildInfo("9.9.9", 50);
  Build::ResetForTests();
  IdentityTestPackage::SetAppVersion("1.0.0");
  engine::CapturingLogSink log;
  EXPECT_EQ(Build::CurVersion(), std::nullopt);
  EXPECT_EQ(Build::BuildNo(), 0);
  EXPECT_EQ(Build::NativeFullVer(), "v1.0.0r0");
  EXPECT_EQ(Build::Version(), "v1.0.0");
  EXPECT_FALSE(Build::JumpSDK());
  EXPECT_EQ(Build::ThirdParty(), nullptr);
}
