/*
 * Drives the HTTP client from end to end against a data server on 127.0.0.1. A test builds a
 * Request, sends it and calls PollFrame until it is done; the transfer runs on a network thread,
 * and PollFrame is what carries its state over to the handle. A finished request is a Success, a
 * ProtocolError when the answer has an error status, or a ConnectionError when no complete answer
 * came. The client's state is global, so it is reset around each test, and a CA file must be set
 * after that reset and before sending.
 */
#include "engine/net/Http.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DataServer.h"
#include "engine/net/HttpFixture.h"
#include "engine/base/errors.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"

namespace {

namespace fs = std::filesystem;
using engine::http::Request;
using engine::http::Result;
using ::testing::HasSubstr;

using nettest::RandomBytes;
using nettest::WriteFile;

// The folder, certificates and bodies are made once for the suite and only read by the tests; a
// server belongs to a single test. Unlike HttpFixture, SetUp adds no CA, so an HTTPS test has to
// add it itself or expect a certificate error.
class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_.emplace("starthost-http");
    root_ = tmp_->path();
    certs_ = testsupport::TestCerts::Generate(root_ / "certs");
    fs::create_directories(root_ / "www");
    WriteFile(root_ / "www" / "hello.txt", "hello, world\n");
    WriteFile(root_ / "www" / "empty.txt", "");
    // Fixed seeds give the same bytes in every run. The odd 17 bytes keep the size from being a
    // whole number of power-of-two buffers, so the last piece is a partial one.
    large_ = RandomBytes(8 * 1024 * 1024 + 17, 7);
    WriteFile(root_ / "www" / "large.bin", large_);
    WriteFile(root_ / "www" / "slow.bin", RandomBytes(200 * 1000, 9));
  }
  static void TearDownTestSuite() { tmp_.reset(); }

  // Settings of an earlier test, such as an extra CA, must not reach this one: the certificate
  // test relies on starting without it.
  void SetUp() override { engine::http::ResetForTests(); }
  void TearDown() override {
    engine::http::ResetForTests();
    server_.reset();
  }

  // Starts a data server on the test folder; returns its base URL.
  std::string Serve(bool https, std::uint64_t rate = 0, std::optional<std::uint64_t> cutAfter = {},
                    bool untrusted = false) {
    dataserver::Options options;
    options.root = root_ / "www";
    // Without certificate paths the server speaks plain HTTP. The untrusted pair is self-signed,
    // so the test CA does not vouch for it.
    if (https) {
      options.certFile = untrusted ? certs_.untrustedCert : certs_.serverCert;
      options.keyFile = untrusted ? certs_.untrustedKey : certs_.serverKey;
    }
    options.rate = rate;
    options.cutAfter = cutAfter;
    // A second call in one test destroys the server of the first, so base URLs from the earlier
    // call stop working.
    server_ = std::make_unique<dataserver::DataServer>(options);
    server_->Start();
    return server_->baseUrl();
  }

  // Runs frames until the request is done; returns the frames it took.
  static int RunUntilDone(const Request& request, int maxFrames = 3000) {
    // Polls before it sleeps, so a transfer that has already finished costs one frame. The cap of
    // 3000 frames at 5 ms each gives up after at least 15 seconds and reports no failure, which is
    // why callers assert IsDone() themselves.
    int frames = 0;
    while (!request.IsDone() && frames < maxFrames) {
      engine::http::PollFrame();
      ++frames;
      if (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return frames;
  }

  static bool WaitForNoLiveRequests() {
    // Waits up to about 5 seconds without polling frames, because a cancelled transfer may end a
    // little after its handle has gone.
    for (int i = 0; i < 500 && engine::http::LiveRequestCount() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return engine::http::LiveRequestCount() == 0;
  }

  static Request Fetch(const std::string& url) {
    // The request may come back unfinished if RunUntilDone reaches its cap.
    Request request = Request::Get(url);
    request.Send();
    RunUntilDone(request);
    return request;
  }

  // Optional so that the folder can be made in SetUpTestSuite and removed in TearDownTestSuite,
  // rather than during static initialization and exit.
  static inline std::optional<testsupport::TempDir> tmp_;
  static inline fs::path root_;
  static inline testsupport::TestCerts certs_;
  static inline std::string large_;
  std::unique_ptr<dataserver::DataServer> server_;
};

// The parameter is true for HTTPS and false for plain HTTP; the same expectations must hold for
// both.
class HttpSchemeTest : public HttpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpSchemeTest, GetReturnsBodyStatusAndFullProgress) {
  const bool https = GetParam();
  if (https) engine::http::SetExtraCaFile(certs_.caCert.string());
  Request request = Fetch(Serve(https) + "/hello.txt");
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::Success) << request.error();
  EXPECT_EQ(request.error(), "");
  EXPECT_EQ(request.responseCode(), 200);
  EXPECT_EQ(request.text(), "hello, world\n");
  EXPECT_EQ(request.bytes().size(), 13u);
  EXPECT_EQ(request.downloadedBytes(), 13u);
  // An exact comparison is intended: a finished download reports 1, not a rounded quotient near
  // it.
  EXPECT_EQ(request.downloadProgress(), 1.0f);
}

// The lambda replaces the index in the test names, so a failure shows as ".../Https" instead of
// ".../1".
INSTANTIATE_TEST_SUITE_P(Schemes, HttpSchemeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_F(HttpTest, CertificateNotTrustedIsConnectionError) {
  struct Case {
    const char* name;
    bool extraCa;
    bool untrustedServer;
  };
  // The first server has a proper certificate whose CA the client does not know. The second shows
  // that adding a CA does not turn checking off for certificates outside it.
  const Case cases[] = {
      {"test CA not added", false, false},
      {"self-signed server despite extra CA", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::http::ResetForTests();
    if (c.extraCa) engine::http::SetExtraCaFile(certs_.caCert.string());
    Request request = Fetch(Serve(true, 0, {}, c.untrustedServer) + "/hello.txt");
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.result(), Result::ConnectionError);
    // The full wording comes from the TLS layer and can differ between the two cases, so only the
    // common word is checked.
    EXPECT_THAT(request.error(), HasSubstr("certificate"));
    EXPECT_FALSE(request.text().has_value());
    EXPECT_TRUE(request.bytes().empty());
  }
}

TEST_F(HttpTest, ErrorStatusIsProtocolErrorWithStatusLine) {
  Request request = Fetch(Serve(false) + "/missing.txt");
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::ProtocolError);
  EXPECT_EQ(request.error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request.responseCode(), 404);
  // Unlike after a ConnectionError, the body of an error answer stays readable.
  EXPECT_EQ(request.text(), "not found\n");
}

TEST_F(HttpTest, NoAnswerIsConnectionError) {
  // A bound socket that does not listen refuses connections and keeps its port.
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  // The zeroed port asks the system for a free one; getsockname then reads back which port was
  // given, in network byte order, hence the ntohs below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

  struct Case {
    std::string url;
    const char* error;
  };
  // These fail at different stages: connecting, choosing a protocol and parsing the URL. Even a
  // URL that cannot be parsed is reported through the finished request, not thrown from Get or
  // Send. Refusing "file" keeps a URL from reading local files.
  const Case cases[] = {
      {refused, "Couldn't connect to server"},
      {"file:///etc/hostname", "Protocol \"file\" not supported"},
      {"not a url", "URL using bad/illegal format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Request request = Fetch(c.url);
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.result(), Result::ConnectionError);
    EXPECT_THAT(request.error(), HasSubstr(c.error));
    EXPECT_EQ(request.downloadProgress(), 0.0f);
    EXPECT_FALSE(request.text().has_value());
  }
  ::close(sock);
}

TEST_F(HttpTest, StateChangesOnlyAtPollFrame) {
  // The rate keeps slow.bin running through both sleeps, so that its byte count can still grow at
  // the last poll.
  const std::string base = Serve(false, 100 * 1000);
  Request slow = Request::Get(base + "/slow.bin");
  Request quick = Request::Get(base + "/hello.txt");
  slow.Send();
  quick.Send();
  // Sleeps without polling: the network thread makes progress, while the handles must go on
  // showing the state from before.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Bytes have arrived and the quick one has finished, but no frame has begun.
  EXPECT_FALSE(quick.IsDone());
  EXPECT_EQ(quick.result(), Result::InProgress);
  EXPECT_FALSE(quick.text().has_value());
  EXPECT_EQ(slow.downloadedBytes(), 0u);

  engine::http::PollFrame();
  EXPECT_TRUE(quick.IsDone());
  EXPECT_EQ(quick.text(), "hello, world\n");
  const std::uint64_t seen = slow.downloadedBytes();
  const float progress = slow.downloadProgress();
  EXPECT_GT(seen, 0u);
  EXPECT_GT(progress, 0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Between two polls both values must be identical, so code that reads them several times in a
  // frame gets one consistent answer.
  EXPECT_EQ(slow.downloadedBytes(), seen);
  EXPECT_EQ(slow.downloadProgress(), progress);
  engine::http::PollFrame();
  EXPECT_GT(slow.downloadedBytes(), seen);
}

TEST_F(HttpTest, WaitForCompletionWakesWhenATransferFinishes) {
  // Computes a new deadline at each call; one stored time would already have passed by the last
  // use.
  const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(20); };
  EXPECT_FALSE(engine::http::WaitForCompletion(soon())) << "nothing sent, nothing finishes";
  const std::string base = Serve(false);
  Request request = Request::Get(base + "/hello.txt");
  request.Send();
  // A generous deadline: the wait ends with the transfer, not with the deadline.
  ASSERT_TRUE(engine::http::WaitForCompletion(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  EXPECT_FALSE(request.IsDone()) << "the snapshot still changes only at PollFrame";
  engine::http::PollFrame();
  EXPECT_TRUE(request.IsDone());
  EXPECT_EQ(request.text(), "hello, world\n");
  // PollFrame uses up the notice of a finished transfer, so the next wait runs to its deadline and
  // returns false.
  EXPECT_FALSE(engine::http::WaitForCompletion(soon())) << "the finish was seen by the poll";
}

TEST_F(HttpTest, ProgressRisesAcrossManyFrames) {
  Request request = Request::Get(Serve(false, 500 * 1000) + "/slow.bin");
  request.Send();
  std::vector<float> seen;
  for (int frame = 0; frame < 3000 && !request.IsDone(); ++frame) {
    engine::http::PollFrame();
    // Recorded only while the request is pending, so the final 1 does not count as a step.
    if (!request.IsDone()) seen.push_back(request.downloadProgress());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::Success);
  EXPECT_EQ(request.downloadProgress(), 1.0f);
  // Equal neighbours are allowed, since a frame may pass with no new bytes; a fall is not.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  std::vector<float> between;
  // Drops the values 0 and 1, then merges equal neighbours: 0, 0.1, 0.1, 0.3 becomes 0.1, 0.3. As
  // the values are sorted, what remains is distinct, and five of them show that progress comes in
  // steps and not as one jump.
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(between),
               [](float p) { return p > 0.0f && p < 1.0f; });
  between.erase(std::unique(between.begin(), between.end()), between.end());
  EXPECT_GE(between.size(), 5u) << "frames: " << seen.size();
}

// The server ends the body long before the 8388625 bytes of large.bin have been sent. The part
// that did arrive must not be offered as text, and progress must not reach 1.
TEST_F(HttpTest, CutTransferIsConnectionError) {
  Request request = Fetch(Serve(false, 0, 1000) + "/large.bin");
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::ConnectionError);
  EXPECT_THAT(request.error(), HasSubstr("transfer closed"));
  EXPECT_FALSE(request.text().has_value());
  EXPECT_LT(request.downloadProgress(), 1.0f);
}

TEST_F(HttpTest, EveryHandleReleasesItsTransferOnce) {
  const std::string url = Serve(false, 50 * 1000) + "/slow.bin";
  {
    Request running = Request::Get(url);
    running.Send();
    for (int i = 0; i < 5; ++i) {
      engine::http::PollFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ownership moves along: from `running` to `moved`, then to `other`. Handles that were moved
    // from are destroyed at the end of the block as well and must not release the transfer a
    // second time.
    Request moved = std::move(running);
    Request other = Request::Get(url);
    other.Send();
    other = std::move(moved);  // cancels the transfer `other` held
    EXPECT_FALSE(other.IsDone());
    Request unsent = Request::Get(url);
    // A lower bound, because the transfer cancelled by the move assignment may still be winding
    // down.
    EXPECT_GE(engine::http::LiveRequestCount(), 2);
  }
  EXPECT_TRUE(WaitForNoLiveRequests()) << engine::http::LiveRequestCount();

  // Cuts "/slow.bin" off the URL to reach another file on the same server.
  Request finished = Fetch(url.substr(0, url.rfind('/')) + "/hello.txt");
  // A finished request counts as live for as long as its handle holds it; letting go of it frees
  // it at once, with no wait needed.
  EXPECT_EQ(engine::http::LiveRequestCount(), 1);
  finished = Request();
  EXPECT_EQ(engine::http::LiveRequestCount(), 0);
}

TEST_F(HttpTest, ShutdownEndsRunningTransfersAsConnectionError) {
  Request request = Request::Get(Serve(false, 50 * 1000) + "/slow.bin");
  request.Send();
  engine::http::Shutdown();
  // Even a shutdown reaches the handle only through a poll.
  engine::http::PollFrame();
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::ConnectionError);
  EXPECT_EQ(request.error(), "HTTP client shut down");

  // A later request starts the network thread again.
  Request again = Fetch(server_->baseUrl() + "/hello.txt");
  EXPECT_EQ(again.result(), Result::Success);
}

TEST_F(HttpTest, EmptyBodyIsPresentAndEmpty) {
  Request request = Fetch(Serve(false) + "/empty.txt");
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.result(), Result::Success);
  // An empty body is a present but empty text, whereas a failed request has no text at all.
  // bytes() is empty in both cases and cannot tell them apart.
  ASSERT_TRUE(request.text().has_value());
  EXPECT_EQ(*request.text(), "");
  EXPECT_TRUE(request.bytes().empty());
}

TEST_F(HttpTest, LargeBodyArrivesByteExactOverHttps) {
  engine::http::SetExtraCaFile(certs_.caCert.string());
  Request request = Fetch(Serve(true) + "/large.bin");
  ASSERT_EQ(request.result(), Result::Success) << request.error();
  auto bytes = request.bytes();
  // The sizes must match before the comparison below, since this form of std::equal reads as many
  // bytes from large_ as the first range has.
  ASSERT_EQ(bytes.size(), large_.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(large_.data())));
  // Same address: text() is a view of the received bytes, not a copy of the 8 MiB.
  EXPECT_EQ(request.text()->data(), reinterpret_cast<const char*>(bytes.data()));
}

TEST_F(HttpTest, UnusableCaFileThrowsAndKeepsThePreviousOne) {
  engine::http::SetExtraCaFile(certs_.caCert.string());
  // The first path does not exist, the second is a readable file without a certificate; both must
  // throw. The HTTPS fetch afterwards succeeds only if the CA set before is still in use.
  EXPECT_THROW(engine::http::SetExtraCaFile((root_ / "nothing.pem").string()), engine::IOError);
  EXPECT_THROW(engine::http::SetExtraCaFile((root_ / "www" / "hello.txt").string()), engine::IOError);
  Request request = Fetch(Serve(true) + "/hello.txt");
  EXPECT_EQ(request.result(), Result::Success) << request.error();
}

}  // namespace
