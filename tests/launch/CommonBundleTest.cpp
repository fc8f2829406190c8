// The common-bundle check against the data server: when the bundle is
// downloaded, how the record is read, the signature check, the progress
// reports, the atomic store, and what a failure leaves behind.
#include "LaunchFixture.h"

#include <cerrno>
#include <cstring>

#include "engine/base/text.h"

namespace launchtest {
namespace {

const std::string kKey = "1.2.3-45-release-CommonVersion";

class CommonBundle : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    StartServer();
    ServeMapping("1.0.0_1=1.0.1_2\n");  // no line for this build
  }

  // A new run with nothing stored: no store folder, no preferences.
  void Fresh() {
    fs::remove_all(DataDir());
    fs::remove(dir_ / "prefs.json");
    NewRun();
    serverLog_.str("");
  }

  // A fresh start whose server holds the bundle H and a signed record of it;
  // returns the bundle's bytes.
  std::string FreshWithSignedBundle() {
    Fresh();
    std::string bytes = ServeBundle("H");
    ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
    return bytes;
  }

  // Boots with consent and runs until the game has launched or the chain
  // has visibly stopped: stop() holds (by default: an error or a warning),
  // then a few quiet frames.
  void Run(std::function<bool()> stop = {}) {
    if (!stop) stop = [&] { return !log_.Lines(LogLevel::Error).empty() || !log_.Lines(LogLevel::Warning).empty(); };
    Consent();
    Boot();
    RunUntil([&] { return Launched() || stop(); });
    Frames(10);
  }
  bool Launched() const {
    for (const auto& line : InfoLines())
      if (line.starts_with("game: ")) return true;
    return false;
  }
  std::string GameLine(const std::string& tag, const std::string& fullVer = "v1.2.3r45") const {
    return "game: " + fullVer + " map=3 tag=" + tag;
  }

  // The texts of the `count` entries from the first one equal to `first`.
  std::vector<std::string> From(const std::string& first, std::size_t count) const {
    int from = IndexOf(first);
    if (from < 0) return {};
    auto texts = log_.Texts();
    auto begin = texts.begin() + from;
    auto end = texts.end() - begin > static_cast<std::ptrdiff_t>(count) ? begin + static_cast<std::ptrdiff_t>(count) : texts.end();
    return {begin, end};
  }
  std::string RecordLine() const { return "[DownloadCommonABVersion] " + RecordUrl("1.2.3", 45); }
  // What game loading logs for a common bundle at path.
  static std::vector<std::string> Loading(const std::string& path) {
    std::vector<std::string> lines{"LoadFromFile: " + path};
    lines.insert(lines.end(), kAssemblyNames.begin(), kAssemblyNames.end());
    return lines;
  }
  // The whole log of a download of url stored into the store folder.
  std::vector<std::string> DownloadAndStore(const std::string& url) const {
    std::vector<std::string> lines{RecordLine(), "[DownloadCommonAB] " + url, "UpdateDllAB: " + StoreFolder(),
                                   "UpdateDllAB Success"};
    auto loading = Loading(StoredCopy());
    lines.insert(lines.end(), loading.begin(), loading.end());
    return lines;
  }
  std::vector<std::string> BundleRequests() const {
    std::vector<std::string> out;
    for (const auto& line : ServerRequests())
      if (line.find(" /bundles/") != std::string::npos) out.push_back(line);
    return out;
  }

  std::string StoredCopy() const { return StoreFolder() + "/common"; }
  bool StoredCopyExists() const { return fs::exists(StoredCopy()); }
  std::optional<std::string> StoredHash(const std::string& key = kKey) const {
    if (!engine::Preferences::HasKey(key)) return std::nullopt;
    return engine::Preferences::GetString(key);
  }
  // Everything in the store folder, by name (a temporary file left behind
  // would show here).
  std::vector<std::string> StoreEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(StoreFolder(), ec)) return names;
    for (const auto& entry : fs::directory_iterator(StoreFolder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string WhyNot(const std::string& bytes, const std::string& signature) const {
    std::string whyNot;
    EXPECT_FALSE(engine::VerifyEd25519(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                       signature, keys_.publicKey, &whyNot));
    return whyNot;
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const engine::Error& e) {
      return e.what();
    }
    return "(no error)";
  }
  std::string FailedLine(const std::string& url) const { return "Common ABDownload: Failed! from URL=" + url; }
};

TEST_F(CommonBundle, DownloadsWhenNeitherThePackedNorTheStoredHashMatches) {
  struct Case {
    const char* what;
    std::optional<std::string> packed;  // absent: the packed asset has no hash
    std::optional<std::pair<std::string, std::string>> stored;
    bool downloads;
    bool oldCopy = false;  // a copy of an earlier download is in the store
  };
  const std::vector<Case> cases{
      {"packed hash equal", "H", std::nullopt, false},
      {"packed hash equal, another stored", "H", std::pair{kKey, "G2"}, false},
      {"stored hash equal", "G", std::pair{kKey, "H"}, false},
      {"no packed hash, stored hash equal", std::nullopt, std::pair{kKey, "H"}, false},
      {"nothing stored", "G", std::nullopt, true},
      {"no packed hash, nothing stored", std::nullopt, std::nullopt, true},
      {"another hash stored", "G", std::pair{kKey, "G2"}, true, true},
      {"equal hash under another build number", "G", std::pair{"1.2.3-44-release-CommonVersion", "H"}, true},
      {"equal hash but for case", "G", std::pair{kKey, "h"}, true},
      {"packed hash differs but for case", "h", std::nullopt, true},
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

TEST_F(CommonBundle, RecordForms) {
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
      {"LF at the end", [](auto& n, auto& s) { return "d#n#H#" + n + "#" + s + "\n"; }, Outcome::Stored},
      {"CR LF at the end", [](auto& n, auto& s) { return "d#n#H#" + n + "#" + s + "\r\n"; }, Outcome::Stored},
      {"LF after the size", [](auto& n, auto& s) { return "d#n#H#" + n + "\n#" + s; }, Outcome::Stored},
      {"CR LF after the size", [](auto& n, auto& s) { return "d#n#H#" + n + "\r\n#" + s; }, Outcome::Stored},
      {"blanks and a sign around the size", [](auto& n, auto& s) { return "d#n#H# +" + n + " #" + s; }, Outcome::Stored},
      {"a sixth field", [](auto& n, auto& s) { return "d#n#H#" + n + "#" + s + "#more"; }, Outcome::Stored},
      {"empty first field", [](auto& n, auto& s) { return "#n#H#" + n + "#" + s; }, Outcome::Stored, "", ""},
      {"four fields, LF after the size", [](auto& n, auto&) { return "d#n#H#" + n + "\n"; }, Outcome::Unsigned},
      {"four fields, CR LF after the size", [](auto& n, auto&) { return "d#n#H#" + n + "\r\n"; }, Outcome::Unsigned},
      {"empty fifth field", [](auto& n, auto&) { return "d#n#H#" + n + "#"; }, Outcome::Unsigned},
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

TEST_F(CommonBundle, RecordAnswersThatStopTheChain) {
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

TEST_F(CommonBundle, ConfigurationAndPackageFaultsStopTheChain) {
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

TEST_F(CommonBundle, UntrustedServerCertificateFailsTheRequests) {
  StartServer(true, 0, {}, false);
  ServeMapping("1.0.0_1=1.0.1_2\n");
  ServeRecord("1.2.3", 45, "d#n#H#100");
  WritePackage();
  Run([&] { return log_.Lines(LogLevel::Error).size() >= 2; });
  std::string mappingError = RequestError(MappingUrl());
  std::string recordError = RequestError(RecordUrl("1.2.3", 45));
  EXPECT_NE(mappingError.find("certificate"), std::string::npos) << mappingError;
  EXPECT_EQ(log_.Lines(LogLevel::Error), (std::vector<std::string>{mappingError, recordError}))
      << "the mapping goes on after its failure, the record request stops the chain";
  EXPECT_EQ(From(RecordLine(), 3), (std::vector<std::string>{RecordLine(), recordError}));
  EXPECT_TRUE(ServerRequests().empty()) << "no request is sent over an unverified connection";
  EXPECT_FALSE(Launched());
}

// Every way a download can fail: two warnings, and the previous copy and
// its hash stay as they were.
TEST_F(CommonBundle, FailedDownloadKeepsThePreviousStore) {
  struct Case {
    const char* what;
    // Prepares the servers and the record; returns the failure reason, or
    // an empty text when it is the request's own error text.
    std::function<std::string(std::unique_ptr<dataserver::DataServer>& extra)> prepare;
  };
  const std::vector<Case> cases{
      {"cut transfer",
       [&](auto& extra) {
         extra = ExtraServer(true, 0, 1000);
         bundleBase_ = extra->baseUrl();
         std::string bytes = ServeBundle("H", "downloaded", 20000);
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         return std::string();
       }},
      {"bundle not on the server",
       [&](auto&) {
         ServeRecord("1.2.3", 45, "d#n#H#100#" + Sign("gone"));
         return std::string("HTTP/1.1 404 Not Found");
       }},
      {"untrusted bundle server",
       [&](auto& extra) {
         extra = ExtraServer(false);
         bundleBase_ = extra->baseUrl();
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         return std::string();
       }},
      {"signature of other bytes",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         std::string signature = Sign(bytes + "x");
         ServeRecord("1.2.3", 45, "d#n#H#" + std::to_string(bytes.size()) + "#" + signature);
         return "verify: the bundle signature does not hold: " + WhyNot(bytes, signature);
       }},
      {"bundle changed after signing",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         std::string tampered = bytes;
         tampered[tampered.size() / 2] ^= 1;
         testsupport::WriteTextFile(ServerRoot() / "bundles" / "d" / "n.H", tampered);
         return "verify: the bundle signature does not hold: " + WhyNot(tampered, Sign(bytes));
       }},
      {"malformed signature",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, "d#n#H#1#not base64!");
         return "verify: the bundle signature does not hold: " + WhyNot(bytes, "not base64!");
       }},
      {"unsigned record",
       [&](auto&) {
         ServeBundle("H");
         ServeRecord("1.2.3", 45, "d#n#H#100");
         return std::string("verify: the version record carries no bundle signature");
       }},
      {"signed bytes that are no bundle",
       [&](auto&) {
         std::string bytes = "signed, but not a bundle";
         testsupport::WriteTextFile(ServerRoot() / "bundles" / "d" / "n.H", bytes);
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         std::string whyNot;
         engine::AssetBundle::AssetsOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                       &whyNot);
         return "verify: the downloaded bundle does not open: " + whyNot;
       }},
      {"signed bundle without an assembly",
       [&](auto&) {
         auto assets = CommonAssets("downloaded");
         assets.erase(assets.begin() + 7);
         testsupport::WriteBundle(ServerRoot() / "bundles" / "d" / "n.H", assets);
         std::string bytes = testsupport::ReadTextFile(ServerRoot() / "bundles" / "d" / "n.H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         return std::string("verify: the downloaded bundle has no game assembly QVTutorial.dll.bytes");
       }},
      {"no bundlePublicKey in app.json",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         SetFacts(false);
         return std::string("verify: the application has no bundle signing key, so no download can be trusted");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    bundleBase_.clear();
    fs::remove_all(ServerRoot() / "bundles");
    std::unique_ptr<dataserver::DataServer> extra;
    std::string reason = c.prepare(extra);
    ServeMapping("1.0.0_1=1.0.1_2\n");
    WritePackage();
    std::string url = (bundleBase_.empty() ? BaseUrl() : bundleBase_) + "/bundles/d/n.H";
    fs::create_directories(StoreFolder());
    testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
    std::string previous = testsupport::ReadTextFile(StoredCopy());
    engine::Preferences::SetString(kKey, "G2");
    Run();
    if (reason.empty()) reason = RequestError(url);
    EXPECT_EQ(From("[DownloadCommonAB] " + url, 3),
              (std::vector<std::string>{"[DownloadCommonAB] " + url, FailedLine(url), reason}));
    EXPECT_EQ(log_.Lines(LogLevel::Warning), (std::vector<std::string>{FailedLine(url), reason}));
    EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
    EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB: " + StoreFolder()));
    EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), previous);
    EXPECT_EQ(StoreEntries(), std::vector<std::string>{"common"});
    EXPECT_EQ(StoredHash(), "G2");
    EXPECT_FALSE(Launched());
    EXPECT_EQ(engine::http::LiveRequestCount(), 0);
  }
  bundleBase_.clear();
}

TEST_F(CommonBundle, StoreFailureKeepsThePreviousCopyAndHash) {
  struct Case {
    const char* what;
    engine::fs::Fault fault;
    // Spoils the store; returns the expected error.
    std::function<std::string()> prepare;
  };
  const std::vector<Case> cases{
      {"disk full", engine::fs::Fault::DiskFull,
       [&] { return "store: cannot write " + StoredCopy() + ": " + std::strerror(ENOSPC); }},
      {"rename fails", engine::fs::Fault::RenameFails,
       [&] { return "store: cannot replace " + StoredCopy() + ": " + std::strerror(EIO); }},
      {"a folder where the stored copy should be", engine::fs::Fault::None,
       [&] {
         fs::remove(StoredCopy());
         testsupport::WriteTextFile(StoredCopy() + "/inside", "kept");
         return "store: cannot replace " + StoredCopy() + ": " + std::strerror(EISDIR);
       }},
      {"a file where the store folder should be", engine::fs::Fault::None,
       [&] {
         fs::remove_all(StoreFolder());
         testsupport::WriteTextFile(StoreFolder(), "kept");
         std::error_code ec;
         fs::create_directories(StoreFolder(), ec);
         return "store: cannot create the folder " + StoreFolder() + ": " + ec.message();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshWithSignedBundle();
    WritePackage();
    fs::create_directories(StoreFolder());
    testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
    engine::Preferences::SetString(kKey, "G2");
    std::string error = c.prepare();
    // What the store holds before the run: a copy, a folder or a file.
    auto snapshot = [&] {
      std::vector<std::string> out;
      for (const auto& entry : fs::recursive_directory_iterator(DataDir()))
        out.push_back(entry.path().string() + "=" + (entry.is_regular_file() ? testsupport::ReadTextFile(entry.path()) : ""));
      std::sort(out.begin(), out.end());
      return out;
    };
    auto before = snapshot();
    Consent();  // given before the fault, which also fails preference writes
    engine::fs::SetFaultForTests(c.fault);
    Run();
    engine::fs::SetFaultForTests(engine::fs::Fault::None);
    EXPECT_EQ(From("[DownloadCommonAB] " + BundleUrl("H"), 3),
              (std::vector<std::string>{"[DownloadCommonAB] " + BundleUrl("H"), "UpdateDllAB: " + StoreFolder(), error}));
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{error});
    EXPECT_EQ(log_.Entries().back().text, error) << "nothing runs after the failure";
    EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB Success"));
    EXPECT_EQ(snapshot(), before) << "the previous copy is whole and nothing is left behind";
    EXPECT_EQ(StoredHash(), "G2");
    EXPECT_FALSE(Launched());
  }
}

TEST_F(CommonBundle, ProgressOncePerFrameWithTheRecordSizeAsTotal) {
  StartServer(true, 1'000'000);
  ServeMapping("1.0.0_1=1.0.1_2\n");
  std::string bytes = ServeBundle("H", "downloaded", 200'000);
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes, "100"));  // the total is the record's, not the bytes'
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
        if (reports.empty()) firstInTheSendingStep = log_.Entries().back().text == downloadLine;
        reports.push_back({engine::Engine::frameCount(), fraction, total});
      },
      [&] {
        doneFrame = engine::Engine::frameCount();
        reportsAtDone = reports.size();
      });
  ASSERT_TRUE(RunUntil([&] { return doneFrame.has_value(); }, 20000));
  Frames(10);
  ASSERT_GE(reports.size(), 3u) << "a 200 KB bundle at 1 MB/s spans many frames";
  EXPECT_TRUE(firstInTheSendingStep) << "progress starts in the frame that sends the request";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].frame, reports[0].frame + i) << "one report per frame, " << i;
    EXPECT_EQ(reports[i].total, 100);
    EXPECT_GE(reports[i].fraction, 0.0f);
    EXPECT_LE(reports[i].fraction, 1.0f);
    if (i > 0) {
      EXPECT_GE(reports[i].fraction, reports[i - 1].fraction) << i;
    }
  }
  EXPECT_GT(reports.back().fraction, reports.front().fraction);
  EXPECT_EQ(reportsAtDone, reports.size()) << "nothing is reported after the download finished";
  EXPECT_GT(*doneFrame, reports.back().frame) << "the frame that finds it finished reports nothing";
  EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);
  EXPECT_EQ(StoredHash(), "H");
}

TEST_F(CommonBundle, AbandonedDownloadReleasesItsRequest) {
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
  ASSERT_TRUE(RunUntil([&] { return reports >= 3; }));
  EXPECT_EQ(engine::http::LiveRequestCount(), 1);
  engine::Destroy(Controller()->gameObject());
  int reportsAtDestroy = reports;
  ASSERT_TRUE(RunUntil([] { return engine::http::LiveRequestCount() == 0; }));
  Frames(20);
  EXPECT_EQ(reports, reportsAtDestroy) << "an abandoned download reports nothing more";
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(fs::exists(StoreFolder()));
  EXPECT_EQ(StoredHash(), std::nullopt);
  EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
}

TEST_F(CommonBundle, MappedIdentityNamesTheRecordTheStoreAndTheKey) {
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

TEST_F(CommonBundle, FailedDownloadIsDoneAgainOnTheNextStart) {
  StartServer(true, 0, 1000);
  ServeMapping("1.0.0_1=1.0.1_2\n");
  std::string bytes = ServeBundle("H", "downloaded", 20000);
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Run();
  ASSERT_EQ(log_.Lines(LogLevel::Warning).size(), 2u);
  EXPECT_EQ(StoredHash(), std::nullopt);

  NewRun();
  StartServer();  // the connection holds now
  WritePackage();
  Run();
  EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  std::vector<std::string> records;
  for (const auto& line : ServerRequests())
    if (line.find("commonversion.txt") != std::string::npos) records.push_back(line);
  EXPECT_EQ(records.size(), 2u) << "the record is fetched again";
  EXPECT_EQ(BundleRequests(), (std::vector<std::string>{"GET /bundles/d/n.H 200 1000 (cut)",
                                                        "GET /bundles/d/n.H 200 " + std::to_string(bytes.size())}));
  EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);
  EXPECT_EQ(StoredHash(), "H");
  EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded")));
}

TEST_F(CommonBundle, StoredCopyIsOpenedWhenTheRecordNamesThePackedHash) {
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

TEST_F(CommonBundle, StepsStartedAloneNeedTheirCallbacksAndConfiguration) {
  std::string bytes = ServeBundle("H");
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
  log_.Clear();
  int done = 0;
  Controller()->StartDownloadCommonAB([](float, std::int64_t) {}, [&] { ++done; });
  Frames(5);
  EXPECT_EQ(log_.Texts(),
            std::vector<std::string>{"[DownloadCommonABVersion] no configuration: CheckVersion has not run on this controller"});
  EXPECT_TRUE(ServerRequests().empty());

  // With the configuration read but no progress callback: the download
  // step fails before anything is stored.
  log_.Clear();
  Controller()->CheckVersion(nullptr, [&] { ++done; });
  ASSERT_TRUE(RunUntil([&] { return !log_.Lines(LogLevel::Error).empty(); }));
  Frames(5);
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{"[DownloadCommonAB] no progress callback"});
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(fs::exists(StoreFolder()));
  EXPECT_EQ(StoredHash(), std::nullopt);
  ASSERT_TRUE(RunUntil([] { return engine::http::LiveRequestCount() == 0; }));
}

}  // namespace
}  // namespace launchtest
