// The trust of a downloaded common bundle: the signature under the
// application's key, a body that opens as a bundle and holds every game
// assembly; then every way a download fails through the chain.
#include "launch/BundleTrust.h"

#include "ChainFixture.h"

namespace launchtest {
namespace {

using launch::LaunchFailure;
using launch::Stage;

class BundleTrustCheck : public ::testing::Test {
 protected:
  static std::span<const std::uint8_t> View(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
  std::string BundleBytes(const std::vector<testsupport::BundleAsset>& assets) {
    auto path = tmp_.path() / ("bundle-" + std::to_string(++made_));
    testsupport::WriteBundle(path, assets);
    return testsupport::ReadTextFile(path);
  }
  std::string Sign(const std::string& bytes, const std::string& privateKey) const {
    return engine::SignEd25519(View(bytes), privateKey);
  }
  static std::string WhyNot(const std::string& bytes, const std::string& signature, const std::string& key) {
    std::string whyNot;
    EXPECT_FALSE(engine::VerifyEd25519(View(bytes), signature, key, &whyNot));
    return whyNot;
  }
  static LaunchFailure Untrusted(const std::string& reason) { return {Stage::Verify, "verify: " + reason}; }

  testsupport::TempDir tmp_{"starthost-trust"};
  int made_ = 0;
  const engine::Ed25519KeyPair keys_ = engine::GenerateEd25519KeyPair();
  const engine::Ed25519KeyPair otherKeys_ = engine::GenerateEd25519KeyPair();
};

TEST_F(BundleTrustCheck, StoresOnlyASignedBundleThatHoldsEveryAssembly) {
  const std::string good = BundleBytes(CommonAssets("downloaded"));
  const std::string goodSignature = Sign(good, keys_.privateKey);
  std::string tampered = good;
  tampered[tampered.size() / 2] ^= 1;
  auto withoutLast = CommonAssets("downloaded");
  withoutLast.erase(withoutLast.begin() + 7);
  const std::string lacking = BundleBytes(withoutLast);
  auto retyped = CommonAssets("downloaded");
  retyped[0] = {kAssemblyNames[0], "Scene", "{\"objects\": []}"};
  const std::string wrongType = BundleBytes(retyped);
  const std::string noBundle = "signed, but not a bundle";
  std::string noBundleWhy;
  engine::AssetBundle::AssetsOf(View(noBundle), &noBundleWhy);

  struct Case {
    const char* what;
    std::optional<std::string> key;        // the application's key
    std::string bytes;                     // the body
    std::optional<std::string> signature;  // the record's fifth field
    std::optional<LaunchFailure> expected;
  };
  const std::vector<Case> cases{
      {"signed bundle", keys_.publicKey, good, goodSignature, std::nullopt},
      {"signature followed by the record's line break", keys_.publicKey, good, goodSignature + "\r\n", std::nullopt},
      {"no key in the application", std::nullopt, good, goodSignature,
       Untrusted("the application has no bundle signing key, so no download can be trusted")},
      {"empty key", "", good, goodSignature,
       Untrusted("the application has no bundle signing key, so no download can be trusted")},
      {"no signature field", keys_.publicKey, good, std::nullopt,
       Untrusted("the version record carries no bundle signature")},
      {"empty signature field", keys_.publicKey, good, "", Untrusted("the version record carries no bundle signature")},
      {"signature of other bytes", keys_.publicKey, good, Sign(good + "x", keys_.privateKey),
       Untrusted("the bundle signature does not hold: " +
                 WhyNot(good, Sign(good + "x", keys_.privateKey), keys_.publicKey))},
      {"bundle changed after signing", keys_.publicKey, tampered, goodSignature,
       Untrusted("the bundle signature does not hold: " + WhyNot(tampered, goodSignature, keys_.publicKey))},
      {"signed under another key", keys_.publicKey, good, Sign(good, otherKeys_.privateKey),
       Untrusted("the bundle signature does not hold: " +
                 WhyNot(good, Sign(good, otherKeys_.privateKey), keys_.publicKey))},
      {"malformed signature", keys_.publicKey, good, "not base64!",
       Untrusted("the bundle signature does not hold: " + WhyNot(good, "not base64!", keys_.publicKey))},
      {"malformed key", "not a key", good, goodSignature,
       Untrusted("the bundle signature does not hold: " + WhyNot(good, goodSignature, "not a key"))},
      {"signed bytes that are no bundle", keys_.publicKey, noBundle, Sign(noBundle, keys_.privateKey),
       Untrusted("the downloaded bundle does not open: " + noBundleWhy)},
      {"unsigned bytes that are no bundle: the signature is checked first", keys_.publicKey, noBundle, std::nullopt,
       Untrusted("the version record carries no bundle signature")},
      {"signed bundle without an assembly", keys_.publicKey, lacking, Sign(lacking, keys_.privateKey),
       Untrusted("the downloaded bundle has no game assembly QVTutorial.dll.bytes")},
      {"an assembly that is no text asset", keys_.publicKey, wrongType, Sign(wrongType, keys_.privateKey),
       Untrusted("the downloaded bundle has no game assembly QVGameBase.dll.bytes")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    launch::VersionRecord record;
    record.hash = "H";
    record.size = static_cast<std::int64_t>(c.bytes.size());
    record.signature = c.signature;
    launch::BundleTrust trust(c.key, kAssemblyNames);
    auto failure = trust.Check(record, {View(c.bytes)});
    ASSERT_EQ(failure.has_value(), c.expected.has_value()) << (failure ? failure->text : "(trusted)");
    if (failure) {
      EXPECT_EQ(failure->stage, Stage::Verify);
      EXPECT_EQ(failure->text, c.expected->text);
    }
  }
}

// --- through the chain ------------------------------------------------------

using DownloadChain = ChainFixture;

// Every way a download can fail: two warnings, and the previous copy and
// its hash stay as they were.
TEST_F(DownloadChain, FailedDownloadKeepsThePreviousStore) {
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
      {"bundle changed after signing",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         std::string tampered = bytes;
         tampered[tampered.size() / 2] ^= 1;
         testsupport::WriteTextFile(ServerRoot() / "bundles" / "d" / "n.H", tampered);
         return "verify: the bundle signature does not hold: " + WhyNot(tampered, Sign(bytes));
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

TEST_F(DownloadChain, UntrustedServerCertificateFailsTheRequests) {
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

TEST_F(DownloadChain, FailedDownloadIsDoneAgainOnTheNextStart) {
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

}  // namespace
}  // namespace launchtest
