// The version record: how its text reads, which download path it names, and
// the download decision from its hash, the packed hash and the stored one;
// then the same through the chain against the data server.
#include "launch/VersionRecord.h"

#include "ChainFixture.h"
#include "support/CaseName.h"

namespace launchtest {
namespace {

using launch::DownloadDecision;
using launch::LaunchFailure;
using launch::Stage;
using launch::VersionRecord;

VersionRecord Record(std::string folder, std::string name, std::string hash, std::int64_t size,
                     std::optional<std::string> signature) {
  VersionRecord r;
  r.bundleFolder = std::move(folder);
  r.bundleName = std::move(name);
  r.hash = std::move(hash);
  r.size = size;
  r.signature = std::move(signature);
  return r;
}

struct ParseCase {
  const char* what;
  std::string body;
  std::variant<VersionRecord, LaunchFailure> expected;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class VersionRecordParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VersionRecordParse, ReadsTheFieldsOrSaysWhyNot) {
  const auto& c = GetParam();
  auto parsed = launch::ParseVersionRecord(c.body);
  EXPECT_EQ(parsed, c.expected);
}

LaunchFailure RecordFailure(const std::string& text) { return {Stage::Record, "[DownloadCommonABVersion] " + text}; }

INSTANTIATE_TEST_SUITE_P(
    Bodies, VersionRecordParse,
    ::testing::Values(
        ParseCase{"five fields", "d#n#H#100#sig", Record("d", "n", "H", 100, "sig")},
        ParseCase{"four fields", "d#n#H#100", Record("d", "n", "H", 100, std::nullopt)},
        ParseCase{"LF at the end", "d#n#H#100#sig\n", Record("d", "n", "H", 100, "sig\n")},
        ParseCase{"CR LF at the end", "d#n#H#100#sig\r\n", Record("d", "n", "H", 100, "sig\r\n")},
        ParseCase{"LF after the size", "d#n#H#100\n#sig", Record("d", "n", "H", 100, "sig")},
        ParseCase{"LF after the size, four fields", "d#n#H#100\n", Record("d", "n", "H", 100, std::nullopt)},
        ParseCase{"CR LF after the size, four fields", "d#n#H#100\r\n", Record("d", "n", "H", 100, std::nullopt)},
        ParseCase{"blanks and a sign around the size", "d#n#H# +100 #sig", Record("d", "n", "H", 100, "sig")},
        ParseCase{"a negative size", "d#n#H#-1#sig", Record("d", "n", "H", -1, "sig")},
        ParseCase{"the largest size", "d#n#H#9223372036854775807", Record("d", "n", "H", INT64_MAX, std::nullopt)},
        ParseCase{"a sixth field", "d#n#H#100#sig#more", Record("d", "n", "H", 100, "sig")},
        ParseCase{"empty fifth field", "d#n#H#100#", Record("d", "n", "H", 100, "")},
        ParseCase{"empty first fields", "###7", Record("", "", "", 7, std::nullopt)},
        ParseCase{"nothing trimmed but the size", " d # n # H #1", Record(" d ", " n ", " H ", 1, std::nullopt)},
        ParseCase{"three fields", "d#n#H", RecordFailure("the version record has 3 fields where 4 are needed: d#n#H")},
        ParseCase{"one field", "d", RecordFailure("the version record has 1 fields where 4 are needed: d")},
        ParseCase{"size not a number", "d#n#H#12x#sig",
                  RecordFailure("bad size in the version record: " +
                                ErrorOf([] { engine::text::ParseInt64("12x"); }))},
        ParseCase{"empty size", "d#n#H##sig",
                  RecordFailure("bad size in the version record: " + ErrorOf([] { engine::text::ParseInt64(""); }))},
        ParseCase{"size beyond 64 bits", "d#n#H#9223372036854775808",
                  RecordFailure("bad size in the version record: " +
                                ErrorOf([] { engine::text::ParseInt64("9223372036854775808"); }))}),
    [](const auto& info) { return testsupport::CaseName(info.param.what); });

TEST(VersionRecordDownloadPath, FolderNameAndHash) {
  EXPECT_EQ(Record("d", "n", "H", 1, std::nullopt).DownloadPath(), "d/n.H");
  EXPECT_EQ(Record("", "n", "H", 1, std::nullopt).DownloadPath(), "/n.H") << "an empty folder leaves the slash";
  EXPECT_EQ(Record("a/b", "", "", 1, std::nullopt).DownloadPath(), "a/b/.");
}

struct DecisionCase {
  const char* what;
  std::optional<std::string> packed;
  std::optional<std::string> stored;
  DownloadDecision expected;
};
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.what; }

class DownloadDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DownloadDecisionTable, DownloadsOnlyWhenNeitherHashMatches) {
  const auto& c = GetParam();
  int asked = 0;
  auto decision = launch::DecideDownload(Record("d", "n", "H", 100, std::nullopt), c.packed, [&] {
    ++asked;
    return c.stored;
  });
  EXPECT_EQ(decision, c.expected);
  EXPECT_EQ(asked, c.expected == DownloadDecision::PackedIsCurrent ? 0 : 1)
      << "the stored hash is asked for only when the packed one does not decide";
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, DownloadDecisionTable,
    ::testing::Values(DecisionCase{"packed hash equal", "H", std::nullopt, DownloadDecision::PackedIsCurrent},
                      DecisionCase{"packed hash equal, another stored", "H", "G2", DownloadDecision::PackedIsCurrent},
                      DecisionCase{"stored hash equal", "G", "H", DownloadDecision::StoredIsCurrent},
                      DecisionCase{"no packed hash, stored hash equal", std::nullopt, "H", DownloadDecision::StoredIsCurrent},
                      DecisionCase{"nothing stored", "G", std::nullopt, DownloadDecision::Download},
                      DecisionCase{"no packed hash, nothing stored", std::nullopt, std::nullopt, DownloadDecision::Download},
                      DecisionCase{"another hash stored", "G", "G2", DownloadDecision::Download},
                      DecisionCase{"stored hash equal but for case", "G", "h", DownloadDecision::Download},
                      DecisionCase{"packed hash equal but for case", "h", std::nullopt, DownloadDecision::Download},
                      DecisionCase{"stored hash with a blank", "G", "H ", DownloadDecision::Download},
                      DecisionCase{"empty stored hash", "G", "", DownloadDecision::Download}),
    [](const auto& info) { return testsupport::CaseName(info.param.what); });

// --- through the chain ------------------------------------------------------

using CommonBundleChain = ChainFixture;

TEST_F(CommonBundleChain, DownloadsWhenNeitherThePackedNorTheStoredHashMatches) {
  struct Case {
    const char* what;
    std::optional<std::string> packed;  // absent: the packed asset has no hash
    std::optional<std::pair<std::string, std::string>> stored;
    bool downloads;
    bool oldCopy = false;  // a copy of an earlier download is in the store
  };
  const std::vector<Case> cases{
      {"packed hash equal", "H", std::nullopt, false},
      {"stored hash equal", "G", std::pair{kKey, "H"}, false},
      {"nothing stored", "G", std::nullopt, true},
      {"no packed hash, nothing stored", std::nullopt, std::nullopt, true},
      {"another hash stored", "G", std::pair{kKey, "G2"}, true, true},
      {"equal hash under another build number", "G", std::pair{"1.2.3-44-release-CommonVersion", "H"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = FreshWithSignedBundle();
    WritePackage({.packedHash = c.packed.value_or("")});
    if (!c.packed)
      testsupport::WriteTextFile(Package() / "Resources" / "CommonVersionInfo.asset.json",
                                 "{\"$type\": \"CommonVersionInfo\", \"hash\": null}");
    if (c.stored) engine::Preferences::SetString(c.stored->first, c.stored->second);
    if (c.oldCopy) testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
    Consent();
    std::string prefsBefore = testsupport::ReadTextFile(dir_ / "prefs.json");
    Run();
    ASSERT_TRUE(Launched());
    EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
    EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
    if (c.downloads) {
      EXPECT_EQ(From(RecordLine(), 13), DownloadAndStore(BundleUrl("H")));
      EXPECT_EQ(BundleRequests(), std::vector<std::string>{"GET /bundles/d/n.H 200 " + std::to_string(bytes.size())});
      EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);
      EXPECT_EQ(StoreEntries(), std::vector<std::string>{"common"});
      EXPECT_EQ(StoredHash(), "H");
      EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded")));
    } else {
      std::vector<std::string> expected{RecordLine()};
      auto loading = Loading((BuiltIn() / "common").string());
      expected.insert(expected.end(), loading.begin(), loading.end());
      EXPECT_EQ(From(RecordLine(), 10), expected) << "game loading follows at once";
      EXPECT_TRUE(BundleRequests().empty());
      EXPECT_FALSE(fs::exists(StoreFolder()));
      EXPECT_EQ(testsupport::ReadTextFile(dir_ / "prefs.json"), prefsBefore) << "no preference is written";
      EXPECT_TRUE(Logged(LogLevel::Info, GameLine("built-in")));
    }
    if (c.stored && c.stored->first != kKey) {
      EXPECT_EQ(StoredHash(c.stored->first), c.stored->second);
    }
  }
}

TEST_F(CommonBundleChain, RecordFormsReachTheDownload) {
  enum class Outcome { Stored, Unsigned, StepFails };
  struct Case {
    const char* what;
    std::function<std::string(const std::string& size, const std::string& signature)> record;
    Outcome outcome;
    std::string error = "";  // for StepFails
    std::string folder = "d";
  };
  const std::string sizeError = ErrorOf([] { engine::text::ParseInt64("12x"); });
  const std::vector<Case> cases{
      {"five fields", [](auto& n, auto& s) { return "d#n#H#" + n + "#" + s; }, Outcome::Stored},
      {"empty first field", [](auto& n, auto& s) { return "#n#H#" + n + "#" + s; }, Outcome::Stored, "", ""},
      {"four fields, CR LF after the size", [](auto& n, auto&) { return "d#n#H#" + n + "\r\n"; }, Outcome::Unsigned},
      {"three fields", [](auto&, auto&) { return std::string("d#n#H"); }, Outcome::StepFails,
       "[DownloadCommonABVersion] the version record has 3 fields where 4 are needed: d#n#H"},
      {"size not a number", [](auto&, auto& s) { return "d#n#H#12x#" + s; }, Outcome::StepFails,
       "[DownloadCommonABVersion] bad size in the version record: " + sizeError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(ServerRoot() / "bundles");
    std::string bytes = ServeBundle("H", "downloaded", 0, c.folder);
    std::string url = BundleUrl("H", c.folder);
    ServeRecord("1.2.3", 45, c.record(std::to_string(bytes.size()), Sign(bytes)));
    WritePackage();
    Run();
    switch (c.outcome) {
      case Outcome::Stored:
        EXPECT_EQ(From(RecordLine(), 13), DownloadAndStore(url));
        EXPECT_EQ(BundleRequests(), std::vector<std::string>{"GET /bundles/" + c.folder + "/n.H 200 " +
                                                             std::to_string(bytes.size())});
        EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);
        EXPECT_EQ(StoredHash(), "H");
        EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded")));
        EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
        break;
      case Outcome::Unsigned:
        EXPECT_EQ(BundleRequests().size(), 1u) << "the size parsed, so the download ran";
        EXPECT_EQ(log_.Lines(LogLevel::Warning),
                  (std::vector<std::string>{FailedLine(url), "verify: the version record carries no bundle signature"}));
        EXPECT_FALSE(StoredCopyExists());
        EXPECT_EQ(StoredHash(), std::nullopt);
        EXPECT_FALSE(Launched());
        break;
      case Outcome::StepFails:
        EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{c.error});
        EXPECT_EQ(log_.Texts().back(), c.error);
        EXPECT_TRUE(BundleRequests().empty());
        EXPECT_EQ(StoredHash(), std::nullopt);
        EXPECT_FALSE(Launched());
        break;
    }
    if (c.outcome != Outcome::StepFails) {
      EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
    }
  }
}

TEST_F(CommonBundleChain, RecordAnswersThatStopTheChain) {
  struct Case {
    const char* what;
    std::optional<std::string> body;  // absent: not served, so 404
    std::string error;
  };
  const std::vector<Case> cases{
      {"record not on the server", std::nullopt, "HTTP/1.1 404 Not Found"},
      {"empty record", "", "www.downloadHandler.text is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(ServerRoot() / "android" / "1.2.3");
    if (c.body) ServeRecord("1.2.3", 45, *c.body);
    WritePackage();
    Run();
    EXPECT_EQ(From(RecordLine(), 3), (std::vector<std::string>{RecordLine(), c.error}));
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_FALSE(Launched());
    EXPECT_FALSE(Logged(LogLevel::Info, "LoadFromFile: " + (BuiltIn() / "common").string()));
    EXPECT_TRUE(BundleRequests().empty());
    EXPECT_EQ(engine::http::LiveRequestCount(), 0);
  }
}

TEST_F(CommonBundleChain, ConfigurationAndPackageFaultsStopTheChain) {
  auto formatError = [](const std::string& text, std::size_t args) {
    return ErrorOf([&] { engine::text::FormatList(text, std::vector<std::string>(args, "x")); });
  };
  auto config = [&](const std::string& assetBundle, const std::string& recordUrl) {
    return "{" + assetBundle + "\"gameSvrs\": [{\"serverMode\": \"internal-release\", \"gdVersionMappingUrl\": \"" +
           BaseUrl() + "/{0}/versionmapping.txt\"" + (recordUrl.empty() ? "" : ", \"gdAbVersionUrl\": \"" + recordUrl + "\"") +
           "}]}";
  };
  const std::string assetBundle = "\"assetBundle\": {\"baseUrl\": \"" + BaseUrl() + "/bundles/{0}\"}, ";
  const std::string recordUrl = BaseUrl() + "/{0}/{1}/{2}/commonversion.txt";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string error;
    bool recordAsked;
  };
  const std::vector<Case> cases{
      {"no packed CommonVersionInfo", [&] { fs::remove(Package() / "Resources" / "CommonVersionInfo.asset.json"); },
       "[DownloadCommonABVersion] the packed asset \"CommonVersionInfo\" is missing", true},
      {"no assetBundle section", [&] { testsupport::WriteTextFile(StreamingAssetsDir() / "config" / "default.json", config("", recordUrl)); },
       "[DownloadCommonABVersion] assetBundle.baseUrl is not set", true},
      {"baseUrl with a placeholder beyond {0}",
       [&] {
         testsupport::WriteTextFile(StreamingAssetsDir() / "config" / "default.json",
                                    config("\"assetBundle\": {\"baseUrl\": \"" + BaseUrl() + "/{1}\"}, ", recordUrl));
       },
       formatError(BaseUrl() + "/{1}", 1), true},
      {"no record template", [&] { testsupport::WriteTextFile(StreamingAssetsDir() / "config" / "default.json", config(assetBundle, "")); },
       "[DownloadCommonABVersion] gdAbVersionUrl is not set for internal-release", false},
      {"record template with {3}",
       [&] { testsupport::WriteTextFile(StreamingAssetsDir() / "config" / "default.json", config(assetBundle, recordUrl + "?{3}")); },
       formatError(recordUrl + "?{3}", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshWithSignedBundle();
    WritePackage();
    c.spoil();
    Run();
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_EQ(log_.Texts().back(), c.error);
    EXPECT_EQ(Logged(LogLevel::Info, RecordLine()), c.recordAsked);
    EXPECT_TRUE(BundleRequests().empty());
    EXPECT_FALSE(Launched());
    EXPECT_EQ(engine::http::LiveRequestCount(), 0);
  }
}

TEST_F(CommonBundleChain, MappedIdentityNamesTheRecordTheStoreAndTheKey) {
  ServeMapping("1.2.3_45=1.2.4_50\n");
  std::string bytes = ServeBundle("H");
  ServeRecord("1.2.4", 50, SignedRecord("H", bytes));
  WritePackage();
  storeBuildNo_ = 50;
  Run();
  std::string folder = (DataDir() / "com.example.test").string() + "/1.2.3-50";
  EXPECT_EQ(StoreFolder(), folder);
  EXPECT_TRUE(Logged(LogLevel::Info, "[DownloadCommonABVersion] " + RecordUrl("1.2.4", 50)));
  bool recordAsked = false;
  for (const auto& line : ServerRequests()) recordAsked |= line.starts_with("GET /android/1.2.4/50/commonversion.txt 200 ");
  EXPECT_TRUE(recordAsked);
  EXPECT_TRUE(Logged(LogLevel::Info, "UpdateDllAB: " + folder));
  EXPECT_EQ(testsupport::ReadTextFile(folder + "/common"), bytes);
  EXPECT_EQ(StoredHash("1.2.3-50-release-CommonVersion"), "H");
  EXPECT_EQ(StoredHash(kKey), std::nullopt);
  EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded", "v1.2.4r50")));
}

TEST_F(CommonBundleChain, StoredCopyIsOpenedWhenTheRecordNamesThePackedHash) {
  std::string bytes = ServeBundle("H");
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Run();
  ASSERT_EQ(StoredHash(), "H");

  NewRun();
  serverLog_.str("");
  ServeRecord("1.2.3", 45, "d#n#G#100");
  Run();
  auto expected = Loading(StoredCopy());
  expected.insert(expected.begin(), RecordLine());
  EXPECT_EQ(From(RecordLine(), 10), expected);
  EXPECT_TRUE(BundleRequests().empty());
  EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded")));
  EXPECT_EQ(StoredHash(), "H");
}

}  // namespace
}  // namespace launchtest
