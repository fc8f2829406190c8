// Downloads to a file: the body lands in a temporary file of the caller's
// folder, hashed as it arrives, and no way of failing leaves that file behind.
#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <sys/mount.h>

#include "engine/base/errors.h"
#include "engine/net/HttpFixture.h"

namespace {

using namespace nettest;
using engine::http::Request;
using engine::http::Result;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Computes the expected digest separately from the download code. A byte gives two digits, high
// half first: 0xe3 becomes e (14) and then 3.
std::string Sha256Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

class HttpFile : public HttpFixture {
 protected:
  // Runs a download into the fixture's folder through Fetch; the default limit is 1u << 30, or
  // 1073741824 bytes, well above the bodies used here.
  Request Download(const std::string& url, std::uint64_t maxBytes = 1u << 30) {
    return Fetch(Request::GetFile(url, folder_.string(), "common", maxBytes));
  }
};

TEST_F(HttpFile, BodyLandsDurablyInATemporaryFileWithItsDigest) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* sha256;  // known digest, or null to compute one
  };
  // The two fixed digests check the result against constants; the large body is checked against
  // Sha256Of. The empty body makes sure that a file and a digest exist even when no data arrives.
  const Case cases[] = {
      {"/hello.txt", "hello, world\n", "853ff93762a06ddbf722c4ebe9ddd66d8f63ddaea97f521c3ecc20da7c976020"},
      {"/empty.txt", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"/large.bin", large_, nullptr},
  };
  const std::string base = Serve();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    {
      // The request lives in its own block, so it is released before the folder is listed below.
      Request request = Download(base + c.path);
      ASSERT_EQ(request.result(), Result::Success) << request.error();
      ASSERT_TRUE(request.filePath().has_value());
      const fs::path file = *request.filePath();
      EXPECT_EQ(file.parent_path(), folder_);
      // The temporary name is built from the name passed to GetFile and lies in the target folder,
      // so a later rename stays within one file system.
      EXPECT_THAT(file.filename().string(), StartsWith(".common.tmp-"));
      EXPECT_EQ(ReadFile(file), c.bytes);
      EXPECT_EQ(request.downloadedBytes(), c.bytes.size());
      EXPECT_EQ(request.sha256Hex(), c.sha256 != nullptr ? c.sha256 : Sha256Of(c.bytes));
      // Holds for the empty body as well, where a plain division of received by expected bytes
      // would be 0 / 0.
      EXPECT_EQ(request.downloadProgress(), 1.0f);
      EXPECT_FALSE(request.text().has_value()) << "nothing is held in memory";
      EXPECT_EQ(request.responseCode(), 200);
    }
    EXPECT_THAT(Entries(folder_), IsEmpty()) << "a file not taken goes with its request";
  }
}

TEST_F(HttpFile, AFileRenamedAwayOutlivesItsRequest) {
  const std::string base = Serve();
  const fs::path stored = folder_ / "common";
  {
    Request request = Download(base + "/hello.txt");
    ASSERT_EQ(request.result(), Result::Success) << request.error();
    // The rename is how a caller takes the file. Releasing the request afterwards must leave the
    // file under its new name alone.
    fs::rename(*request.filePath(), stored);
  }
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"common"});
  EXPECT_EQ(ReadFile(stored), "hello, world\n");
}

TEST_F(HttpFile, EveryFailureRemovesItsTemporaryFile) {
  struct Case {
    const char* name;
    // A function rather than a string, so that it runs after the reset in the loop and only when
    // its case comes up.
    std::function<std::string()> url;  // starts what it needs
    std::string folder;                          // empty: the fixture's folder
    Result result;
    const char* error;
  };
  // An HTTP error status is a ProtocolError; the other failures, even the local one of a missing
  // folder, are reported as ConnectionError.
  const Case cases[] = {
      {"cut transfer", [this] { return Serve(0, 4096) + "/large.bin"; }, "", Result::ConnectionError,
       "transfer closed"},
      {"error status", [this] { return Serve() + "/missing.bin"; }, "", Result::ProtocolError,
       "HTTP/1.1 404 Not Found"},
      {"refused connection", [] { return std::string("https://127.0.0.1:1/x"); }, "",
       Result::ConnectionError, "Couldn't connect"},
      {"untrusted certificate",
       [this] {
         // The loop has just registered the test's own certificate authority; this second reset
         // drops it again, so the server's certificate cannot be verified.
         engine::http::ResetForTests();
         return Serve() + "/hello.txt";
       },
       "", Result::ConnectionError, "certificate"},
      {"folder missing", [this] { return Serve() + "/hello.txt"; }, "missing",
       Result::ConnectionError, "cannot create a temporary file in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::http::ResetForTests();
    engine::http::SetExtraCaFile(certs_.caCert.string());
    const std::string url = c.url();
    // The subfolder is never created, which is what makes that case fail; the listing below still
    // looks at the fixture's folder.
    const fs::path folder = c.folder.empty() ? folder_ : folder_ / c.folder;
    Request request = Fetch(Request::GetFile(url, folder.string(), "common", 1u << 30));
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.result(), c.result);
    EXPECT_THAT(request.error(), HasSubstr(c.error));
    EXPECT_FALSE(request.filePath().has_value());
    EXPECT_FALSE(request.sha256Hex().has_value());
    EXPECT_FALSE(request.text().has_value());
    // Gone by the frame that reports the request done, not only at release.
    EXPECT_THAT(Entries(folder_), IsEmpty());
  }
}

TEST_F(HttpFile, AnAbandonedOrShutDownDownloadRemovesItsFile) {
  const std::string url = Serve(200 * 1000) + "/large.bin";
  for (const bool shutdown : {false, true}) {
    SCOPED_TRACE(shutdown ? "shut down" : "released");
    engine::http::ResetForTests();
    engine::http::SetExtraCaFile(certs_.caCert.string());
    std::optional<Request> request = Request::GetFile(url, folder_.string(), "common", 1u << 30);
    request->Send();
    // Polls until some of the body has arrived, at most 1000 times with 5 ms of sleep, so a
    // stalled transfer fails the test after about five seconds instead of hanging it.
    for (int frame = 0; frame < 1000 && request->downloadedBytes() == 0; ++frame) {
      engine::http::PollFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(request->downloadedBytes(), 0u);
    EXPECT_GT(request->downloadProgress(), 0.0f);
    // Proves that there is a file to clean up; without this the empty folder at the end would mean
    // little.
    EXPECT_EQ(Entries(folder_).size(), 1u) << "the body goes to the file while it arrives";
    if (shutdown) {
      // Shutdown ends the transfer while the request object still exists, so its result can be
      // checked. In the other round nothing but the reset below ends it.
      engine::http::Shutdown();
      engine::http::PollFrame();
      EXPECT_EQ(request->result(), Result::ConnectionError);
    }
    request.reset();
    // Waits before listing the folder, so that the check does not race with the end of the
    // transfer.
    EXPECT_TRUE(WaitForNoLiveRequests());
    EXPECT_THAT(Entries(folder_), IsEmpty());
  }
}

TEST_F(HttpFile, AFullFileSystemFailsTheDownloadCleanly) {
  // A real full disk: a tmpfs smaller than the body.
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  // Unmounts on any way out of the test. It is declared before the request, so it is destroyed
  // after it; a file still open on the tmpfs would make umount fail as busy.
  struct Unmount {
    const fs::path& folder;
    ~Unmount() { ::umount(folder.c_str()); }
  } unmount{folder_};
  Request request = Download(Serve() + "/large.bin");
  EXPECT_EQ(request.result(), Result::ConnectionError);
  // The system's own message has to reach the caller, not just a general write failure.
  EXPECT_THAT(request.error(), HasSubstr("No space left on device"));
  EXPECT_FALSE(request.filePath().has_value());
  EXPECT_THAT(Entries(folder_), IsEmpty());
}

TEST_F(HttpFile, ANameThatIsNotPlainIsRefusedAtOnce) {
  // The name becomes part of a file name, so an empty one or one with a slash is refused;
  // "../common" would otherwise lead out of the folder. GetFile itself throws, before anything is
  // sent.
  for (const char* name : {"", "a/b", "../common"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Request::GetFile("https://127.0.0.1/x", folder_.string(), name, 1), engine::ArgumentError);
  }
  EXPECT_THROW(Request::GetFile("https://127.0.0.1/x", "", "common", 1), engine::ArgumentError);
}

}  // namespace
