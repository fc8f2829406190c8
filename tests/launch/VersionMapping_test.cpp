// The version-mapping lookup: which line of a mapping text names the pair to
// adopt, and which lines do not read; then the mapping step against the data
// server: how the adopted identity reaches the common-bundle request, which
// answers let the chain go on and which stop it.
#include "launch/VersionMapping.h"

#include "LaunchFixture.h"
#include "support/CaseName.h"

namespace launchtest {
namespace {

using launch::BuildPair;

// One body and the result expected for the key 1.2.3_45. When both optionals are empty no line
// applies and the packed identity stays; no entry sets both. The label also goes into the
// generated test name, so labels must stay distinct.
struct LookupCase {
  const char* what;
  std::string body;
  std::optional<BuildPair> adopt;
  std::optional<std::string> failure;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookupCase; failures then show the label.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class VersionMappingLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(VersionMappingLookup, FirstLineForTheKeyNamesThePair) {
  const auto& c = GetParam();
  auto lookup = launch::LookUpVersionMapping(c.body, "1.2.3_45");
  EXPECT_EQ(lookup.adopt, c.adopt);
  EXPECT_EQ(lookup.failure, c.failure);
}

const BuildPair k124{"1.2.4", 50};
const std::optional<BuildPair> kNone;

// The first line whose text before "=" equals the key decides, unless it maps to itself; then the
// search goes on. So a bad line after a good one does no harm, while a good line cannot rescue a
// bad one before it. Keys are compared as text: "1.2.3_045" and "1.2.3_45 " both miss. A carriage
// return stays on the line, which is why a lone key with CR finds nothing while a lone key without
// it fails; after a build number it is tolerated like other blanks. 2147483648 is one more than a
// 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionMappingLookup,
    ::testing::Values(
        LookupCase{"among other lines", "1.0.0_7=1.0.1_8\n1.2.3_45=1.2.4_50\n", k124, std::nullopt},
        LookupCase{"CR LF line ends", "1.0.0_7=1.0.1_8\r\n1.2.3_45=1.2.4_50\r\n", k124, std::nullopt},
        LookupCase{"no final line break", "1.2.3_45=1.2.4_50", k124, std::nullopt},
        LookupCase{"empty lines around", "\n\n1.2.3_45=1.2.4_50\n\n", k124, std::nullopt},
        LookupCase{"first of two lines wins", "1.2.3_45=1.2.4_50\n1.2.3_45=1.2.5_60\n", k124, std::nullopt},
        LookupCase{"self-map skipped", "1.2.3_45=1.2.3_45\n1.2.3_45=1.2.4_50\n", k124, std::nullopt},
        LookupCase{"further parts ignored", "1.2.3_45=1.2.4_50_7\n", k124, std::nullopt},
        LookupCase{"further fields ignored", "1.2.3_45=1.2.4_50=9\n", k124, std::nullopt},
        LookupCase{"signed build number with blanks", "1.2.3_45=1.2.4_ +50 \n", k124, std::nullopt},
        LookupCase{"negative build number", "1.2.3_45=1.2.4_-3\n", BuildPair{"1.2.4", -3}, std::nullopt},
        LookupCase{"version passed on unchecked", "1.2.3_45=1.2_50\n", BuildPair{"1.2", 50}, std::nullopt},
        LookupCase{"empty version passed on", "1.2.3_45=_50\n", BuildPair{"", 50}, std::nullopt},
        LookupCase{"blank before the key", " 1.2.3_45=1.2.4_50\n", kNone, std::nullopt},
        LookupCase{"blank before the =", "1.2.3_45 =1.2.4_50\n", kNone, std::nullopt},
        LookupCase{"key alone with CR", "1.2.3_45\r\n", kNone, std::nullopt},
        LookupCase{"CR only line ends before the key", "1.0.0_7=1.0.1_8\r1.2.3_45=1.2.4_50", kNone, std::nullopt},
        LookupCase{"leading zero in the key", "1.2.3_045=1.2.4_50\n", kNone, std::nullopt},
        LookupCase{"other builds only", "1.2.3_44=1.2.4_50\n1.2.2_45=1.2.4_50\n", kNone, std::nullopt},
        LookupCase{"only the self-map", "1.2.3_45=1.2.3_45\n", kNone, std::nullopt},
        LookupCase{"only line breaks", "\n\r\n\n", kNone, std::nullopt},
        LookupCase{"empty body", "", kNone, std::nullopt},
        LookupCase{"no _ in the value", "1.2.3_45=1.2.4\n", kNone,
                   "[VersionMapping] the target of 1.2.3_45 has no \"_\": 1.2.4"},
        LookupCase{"empty value", "1.2.3_45=\n", kNone, "[VersionMapping] the target of 1.2.3_45 has no \"_\": "},
        LookupCase{"key alone", "1.2.3_45", kNone, "[VersionMapping] the line for 1.2.3_45 has no \"=\""},
        LookupCase{"key alone, then a good line", "1.2.3_45\n1.2.3_45=1.2.4_50\n", kNone,
                   "[VersionMapping] the line for 1.2.3_45 has no \"=\""},
        LookupCase{"a good line, then a bad one", "1.2.3_45=1.2.4_50\n1.2.3_45\n", k124, std::nullopt},
        LookupCase{"build number not a number", "1.2.3_45=1.2.4_5x\n", kNone, ParseInt32Error("5x")},
        LookupCase{"empty build number", "1.2.3_45=1.2.4_\n", kNone, ParseInt32Error("")},
        LookupCase{"build number beyond 32 bits", "1.2.3_45=1.2.4_2147483648\n", kNone, ParseInt32Error("2147483648")}),
    [](const auto& info) { return testsupport::CaseName(info.param.what); });

TEST(VersionMappingKey, ComparedExactly) {
  // The line for build 45 comes first and must be passed over, which gives 1.2.4 / 50 and not
  // 1.2.5 / 1.
  EXPECT_EQ(launch::LookUpVersionMapping("1.2.3_45=1.2.5_1\n1.2.3_0=1.2.4_50\n", "1.2.3_0").adopt, k124);
  EXPECT_EQ(launch::LookUpVersionMapping("1.2.3-RC_45=1.2.4_50\n", "1.2.3-rc_45").adopt, kNone) << "case counts";
  EXPECT_EQ(launch::LookUpVersionMapping("1.2.3-rc_45=1.2.4_50\n", "1.2.3-rc_45").adopt, k124);
}

// --- through the data server --------------------------------------------------

class VersionMappingStep : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    StartServer();
    // The packed hash for either identity: no download.
    ServeRecord("1.2.3", 45, "d#n#G#100");
    // Without a record for the adopted pair, the cases that switch to 1.2.4 / 50 could not run on
    // to the game.
    ServeRecord("1.2.4", 50, "d#n#G#100");
  }

  // Boots with consent and runs until the game has launched or, unless
  // errors are expected on the way, the chain has visibly stopped (an
  // error, then a few quiet frames).
  void Run(PackageOptions options = {}, bool errorStops = true) {
    WritePackage(options);
    // Consent has to be stored before Boot; otherwise the start screen waits and the chain never
    // begins.
    Consent();
    Boot();
    // The outcome is not checked here, so a run that neither launches nor fails shows up only in
    // the caller's expectations.
    RunUntil([&] { return Launched() || (errorStops && !log_.Lines(LogLevel::Error).empty()); });
    // The extra frames let late entries arrive, which gives weight to checks that nothing follows
    // an error.
    Frames(10);
  }
  bool Launched() const {
    for (const auto& line : InfoLines())
      if (line.starts_with("game: ")) return true;
    return false;
  }

  // Every entry's text from the first one equal to `first` up to the first
  // later one equal to `last`, both included; empty when either is missing.
  std::vector<std::string> Between(const std::string& first, const std::string& last) const {
    int from = IndexOf(first);
    if (from < 0) return {};
    int to = IndexOf(last, from);
    if (to < 0) return {};
    // Both iterators must come from the same vector, hence the local copy.
    auto texts = log_.Texts();
    // The end of a range is exclusive, so 1 is added to keep the last entry: from 3 to 5 yields
    // entries 3, 4 and 5.
    return {texts.begin() + from, texts.begin() + to + 1};
  }

  std::string MappingLine() const { return "[DownloadVersionMapping] " + MappingUrl(); }
  std::string RecordLine(const std::string& version, int buildNo) const {
    return "[DownloadCommonABVersion] " + RecordUrl(version, buildNo);
  }
  // Keeps only the common-bundle requests, so the mapping request, which goes to the same server,
  // does not count.
  std::vector<std::string> RecordRequests() const {
    std::vector<std::string> out;
    for (const auto& line : ServerRequests())
      if (line.find("/commonversion.txt") != std::string::npos) out.push_back(line);
    return out;
  }
};

// Logged only after the version has been parsed, so it marks a completed adoption; Build may
// already hold a new pair without it.
const std::string kAdopted = "[ReloadBuildInfo] CurVersion = 1.2.4 | CurBuildNo = 50";

TEST_F(VersionMappingStep, AnsweredBodiesReachTheRecordRequest) {
  struct Case {
    const char* what;
    std::string body;
    bool adopts;  // 1.2.4 / 50
  };
  const std::vector<Case> cases{
      {"among other lines", "1.0.0_7=1.0.1_8\n1.2.3_45=1.2.4_50\n", true},
      {"CR LF line ends", "1.0.0_7=1.0.1_8\r\n1.2.3_45=1.2.4_50\r\n", true},
      {"other builds only", "1.2.3_44=1.2.4_50\n1.2.2_45=1.2.4_50\n", false},
      {"only line breaks", "\n\r\n\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    ServeMapping(c.body);
    Run();
    std::string version = c.adopts ? "1.2.4" : "1.2.3";
    int buildNo = c.adopts ? 50 : 45;
    // The body is logged raw as a single entry, line breaks included. The comparison is exact, so
    // any additional entry between the two requests fails the case.
    std::vector<std::string> expected{MappingLine(), "[VersionMapping] " + c.body};
    if (c.adopts) expected.push_back(kAdopted);
    expected.push_back(RecordLine(version, buildNo));
    EXPECT_EQ(Between(MappingLine(), RecordLine(version, buildNo)), expected);
    EXPECT_EQ(Build::CurVersion(), version);
    EXPECT_EQ(Build::BuildNo(), buildNo);
    ASSERT_FALSE(RecordRequests().empty());
    // The trailing numbers are the status and the body length: the record "d#n#G#100" has 9
    // characters.
    EXPECT_EQ(RecordRequests().back(), "GET /android/" + version + "/" + std::to_string(buildNo) + "/commonversion.txt 200 9");
    EXPECT_TRUE(Logged(LogLevel::Info, "game: v" + version + "r" + std::to_string(buildNo) + " map=3 tag=built-in"));
    EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
    EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  }
}

TEST_F(VersionMappingStep, UnreadAnswersLetTheChainGoOnWithThePackedIdentity) {
  struct Case {
    const char* what;
    std::optional<std::string> body;  // absent: not served, so 404
    std::string error;                // empty: the request's own error text
  };
  const std::vector<Case> cases{
      {"HTTP error status", std::nullopt, ""},
      {"empty body", "", "www.downloadHandler.text is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    // Removes whatever mapping is still on disk so that a case without a body gets a 404. Removing
    // a file that does not exist is no error.
    fs::remove(ServerRoot() / "android" / "versionmapping.txt");
    if (c.body) ServeMapping(*c.body);
    // An error is expected here although the chain goes on, so the run must not end at the first
    // one.
    Run({}, false);
    std::string error = c.error.empty() ? RequestError(MappingUrl()) : c.error;
    if (c.error.empty()) {
      EXPECT_EQ(error, "HTTP/1.1 404 Not Found");
    }
    // No "[VersionMapping]" entry appears between the two requests: neither answer gets as far as
    // the lookup's log line. The empty body is reported by the step, since the lookup itself
    // returns no failure for it.
    EXPECT_EQ(Between(MappingLine(), RecordLine("1.2.3", 45)),
              (std::vector<std::string>{MappingLine(), error, RecordLine("1.2.3", 45)}));
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{error});
    EXPECT_TRUE(Logged(LogLevel::Info, "game: v1.2.3r45 map=3 tag=built-in"));
  }
}

TEST_F(VersionMappingStep, MalformedMatchingLineStopsTheChain) {
  struct Case {
    const char* what;
    std::string body;
    std::string error;
    std::string version;  // Build afterwards
    int buildNo;
  };
  // The first two cases fail in the lookup and leave Build at 1.2.3 / 45. The last two pass it,
  // because the lookup does not check the version, and fail in ReloadBuildInfo, so Build keeps the
  // refused pair, such as 1.2 / 50.
  const std::vector<Case> cases{
      {"no _ in the value", "1.2.3_45=1.2.4\n", "[VersionMapping] the target of 1.2.3_45 has no \"_\": 1.2.4", "1.2.3", 45},
      {"build number beyond 32 bits", "1.2.3_45=1.2.4_2147483648\n", ParseInt32Error("2147483648"), "1.2.3", 45},
      // ReloadBuildInfo stores the pair before it parses the version.
      {"two-part version", "1.2.3_45=1.2_50\n", "[ReloadBuildInfo] invalid version number: 1.2", "1.2", 50},
      {"version part not a number", "1.2.3_45=1.x.4_50\n", ParseInt32Error("x"), "1.x.4", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    ServeMapping(c.body);
    Run();
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{c.error});
    // Run has let further frames pass by now, so an error that is still the last entry shows the
    // chain really ended.
    EXPECT_EQ(log_.Texts().back(), c.error) << "nothing runs after the failure";
    EXPECT_FALSE(Logged(LogLevel::Info, kAdopted));
    EXPECT_TRUE(RecordRequests().empty());
    EXPECT_FALSE(Launched());
    EXPECT_EQ(Build::CurVersion(), c.version);
    EXPECT_EQ(Build::BuildNo(), c.buildNo);
    // A stopped chain must not leave its mapping request alive.
    EXPECT_EQ(engine::http::LiveRequestCount(), 0);
    serverLog_.str("");
  }
}

TEST_F(VersionMappingStep, UnsetBuildNumberFormsItsKeyAfterTheWarning) {
  // With build number 0 the key is 1.2.3_0, so the second line has to match; a key built with 45
  // would adopt 1.2.5 / 1.
  ServeMapping("1.2.3_45=1.2.5_1\n1.2.3_0=1.2.4_50\n");
  Run({.buildNo = 0});
  // The warning sits before the body's entry, so the unset number is read before the answer is
  // logged.
  EXPECT_EQ(Between(MappingLine(), kAdopted),
            (std::vector<std::string>{MappingLine(), "Accessing buildNo before set", "[VersionMapping] 1.2.3_45=1.2.5_1\n1.2.3_0=1.2.4_50\n",
                                      kAdopted}));
  // Asserted first because a missing entry gives -1, which the cast below would turn into a huge
  // index.
  ASSERT_GE(IndexOf("Accessing buildNo before set"), 0);
  EXPECT_EQ(log_.Entries()[static_cast<std::size_t>(IndexOf("Accessing buildNo before set"))].level, LogLevel::Warning);
  EXPECT_TRUE(Logged(LogLevel::Info, RecordLine("1.2.4", 50)));
}

TEST_F(VersionMappingStep, RoutineBeforeAnyCheckFailsWithoutARequest) {
  WritePackage();
  Boot();  // no consent: nothing runs the chain
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  log_.Clear();
  int finished = 0;
  // The routine is started directly, bypassing CheckVersion, which would have supplied the
  // configuration.
  Controller()->StartDownloadVersionMapping([&] { ++finished; });
  Frames(5);
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"[DownloadVersionMapping] no configuration: CheckVersion has not run on this controller"});
  // The completion callback signals success only; a caller waiting on it hears nothing about this
  // failure.
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(ServerRequests().empty());
}

TEST_F(VersionMappingStep, AbandonedRoutineAdoptsNothing) {
  StartServer(true, 200);  // a slow answer that is still in flight
  // The empty lines make the answer longer without changing the lookup. The mapping itself is
  // valid, so only the abandoned routine can explain why nothing is adopted.
  ServeMapping("1.2.3_45=1.2.4_50\n" + std::string(400, '\n'));
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  int finished = 0;
  Controller()->CheckVersion([](float, std::int64_t) {}, [&] { ++finished; });
  // Checked without running a frame: CheckVersion logs the mapping request before it returns.
  ASSERT_TRUE(Logged(LogLevel::Info, MappingLine()));
  Frames(3);
  // Confirms that the request is still in flight, otherwise the destruction below would come too
  // late to test anything.
  EXPECT_EQ(engine::http::LiveRequestCount(), 1);
  engine::Destroy(Controller()->gameObject());
  // Destroying the controller's object must also release its request. The frames afterwards give a
  // routine that wrongly lives on the chance to adopt the pair or call back.
  ASSERT_TRUE(RunUntil([] { return engine::http::LiveRequestCount() == 0; }));
  Frames(5);
  EXPECT_FALSE(Logged(LogLevel::Info, kAdopted));
  EXPECT_EQ(Build::BuildNo(), 45);
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace launchtest
