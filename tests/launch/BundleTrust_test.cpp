// The trust of a downloaded common bundle: the signature under the
// application's key, a body that opens as a bundle and holds every game
// assembly; then every way a download fails through the chain.
#include "launch/BundleTrust.h"

#include <httplib.h>

#include <atomic>
#include <thread>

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
  // The bytes as a download leaves them: in a file, with size and digest.
  launch::DownloadedBundle Downloaded(const std::string& bytes) {
    auto path = tmp_.path() / (".common.tmp-" + std::to_string(++made_));
    testsupport::WriteTextFile(path, bytes);
    return {path.string(), bytes.size(), testsupport::Sha256Hex(bytes)};
  }
  std::string Sign(const std::string& bytes, const std::string& privateKey, const std::string& hash = "H") const {
    return testsupport::BundleSignature(bytes, hash, privateKey);
  }
  static std::string WhyNot(const std::string& bytes, const std::string& signature, const std::string& key) {
    return testsupport::BundleSignatureWhyNot(bytes, "H", signature, key);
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
  std::string noBundleWhy, emptyWhy;
  engine::AssetBundle::AssetsOf(View(noBundle), &noBundleWhy);
  engine::AssetBundle::AssetsOf({}, &emptyWhy);
  const std::string cut = good.substr(0, good.size() - 1);

  struct Case {
    const char* what;
    std::optional<std::string> key;        // the application's key
    std::string bytes;                     // the body in the file
    std::optional<std::string> signature;  // the record's fifth field
    std::optional<LaunchFailure> expected;
    std::string hash = "H";                // the record's hash
    std::optional<std::int64_t> size = {}; // the record's size, when not the body's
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
      {"signed under another tag: no replay under this one", keys_.publicKey, good, Sign(good, keys_.privateKey, "H0"),
       Untrusted("the bundle signature does not hold: signature does not match")},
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
      {"a body shorter than the record says", keys_.publicKey, cut, goodSignature,
       Untrusted("the downloaded bundle is " + std::to_string(cut.size()) + " bytes where the version record says " +
                 std::to_string(good.size())),
       "H", static_cast<std::int64_t>(good.size())},
      {"a negative size", keys_.publicKey, good, goodSignature,
       Untrusted("the version record's size -1 is negative, so no bundle can match it"), "H", -1},
      {"signed bytes that are no bundle", keys_.publicKey, noBundle, Sign(noBundle, keys_.privateKey),
       Untrusted("the downloaded bundle does not open: " + noBundleWhy)},
      {"a signed empty body", keys_.publicKey, "", Sign("", keys_.privateKey),
       Untrusted("the downloaded bundle does not open: " + emptyWhy)},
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
    record.hash = c.hash;
    record.size = c.size.value_or(static_cast<std::int64_t>(c.bytes.size()));
    record.signature = c.signature;
    launch::BundleTrust trust(c.key, kAssemblyNames);
    auto downloaded = Downloaded(c.bytes);
    auto failure = trust.Check(record, downloaded);
    ASSERT_EQ(failure.has_value(), c.expected.has_value()) << (failure ? failure->text : "(trusted)");
    if (failure) {
      EXPECT_EQ(failure->stage, Stage::Verify);
      EXPECT_EQ(failure->text, c.expected->text);
    }
    EXPECT_EQ(testsupport::ReadTextFile(downloaded.path), c.bytes) << "the check leaves the file as it was";
  }
}

// --- through the chain ------------------------------------------------------

// Answers every GET over HTTPS with a chunked body that never ends.
class EndlessServer {
 public:
  explicit EndlessServer(const testsupport::TestCerts& certs)
      : server_(certs.serverCert.c_str(), certs.serverKey.c_str()) {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        return !stopping_ && sink.write(chunk_.data(), chunk_.size());
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~EndlessServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  EndlessServer(const EndlessServer&) = delete;
  EndlessServer& operator=(const EndlessServer&) = delete;

  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::SSLServer server_;
  const std::string chunk_ = std::string(100, 'x');
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  int port_ = 0;
};

using DownloadChain = ChainFixture;

// Every way a download can fail: two warnings, and the previous copy and
// its hash stay as they were, with no temporary file beside them.
TEST_F(DownloadChain, FailedDownloadKeepsThePreviousStore) {
  struct Case {
    const char* what;
    // Prepares the servers and the record, keeping alive what it starts;
    // returns the failure reason, or an empty text when it is the request's
    // own error text.
    std::function<std::string(std::shared_ptr<void>& keep)> prepare;
    bool requested = true;  // the bundle is asked for
  };
  auto bundleServer = [&](std::shared_ptr<void>& keep, auto server) {
    bundleBase_ = server->baseUrl();
    keep = std::move(server);
  };
  const std::vector<Case> cases{
      {"cut transfer",
       [&](auto& keep) {
         bundleServer(keep, ExtraServer(true, 0, 1000));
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
       [&](auto& keep) {
         bundleServer(keep, ExtraServer(false));
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
         return std::string();
       }},
      {"an endless body: cut as soon as it passes the record's size",
       [&](auto& keep) {
         bundleServer(keep, std::make_unique<EndlessServer>(certs_));
         ServeRecord("1.2.3", 45, "d#n#H#1000#" + Sign(std::string(1000, 'x')));
         return std::string("the answer is longer than the limit of 1000 bytes");
       }},
      {"a body whose length is over the record's size: refused before it is read",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes, static_cast<std::int64_t>(bytes.size()) - 1));
         return "the answer's Content-Length of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                std::to_string(bytes.size() - 1) + " bytes";
       }},
      {"a body shorter than the record's size",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes, static_cast<std::int64_t>(bytes.size()) + 1));
         return "verify: the downloaded bundle is " + std::to_string(bytes.size()) +
                " bytes where the version record says " + std::to_string(bytes.size() + 1);
       }},
      {"a negative size: not asked for",
       [&](auto&) {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes, -1));
         return std::string("verify: the version record's size -1 is negative, so no bundle can match it");
       },
       false},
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
    std::shared_ptr<void> keep;
    std::string reason = c.prepare(keep);
    ServeMapping("1.0.0_1=1.0.1_2\n");
    WritePackage();
    std::string url = (bundleBase_.empty() ? BaseUrl() : bundleBase_) + "/bundles/d/n.H";
    std::string previous = StorePrevious();
    Run();
    if (reason.empty()) reason = RequestError(url);
    EXPECT_EQ(From("[DownloadCommonAB] " + url, 3),
              (std::vector<std::string>{"[DownloadCommonAB] " + url, FailedLine(url), reason}));
    if (!c.requested) {
      EXPECT_TRUE(BundleRequests().empty());
    }
    EXPECT_EQ(log_.Lines(LogLevel::Warning), (std::vector<std::string>{FailedLine(url), reason}));
    ExpectThePreviousStoreKept(previous);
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
