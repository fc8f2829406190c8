// What a hostile or broken server cannot make the client do: take more bytes
// than a request allows, or follow a redirect out of https.
#include <gmock/gmock.h>

#include "engine/net/HttpFixture.h"

namespace {

using namespace nettest;
using engine::http::Request;
using engine::http::Result;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A URL as one query value.
std::string Escaped(const std::string& url) {
  // Percent-encodes each byte that is not a letter or digit, so the '?', '=' and ':' of an inner
  // URL cannot be read as part of the outer query. ':' is 0x3A: the high half indexes '3', the low
  // half 'A', giving "%3A". Nested use encodes the percent sign again ("%253A"), and each
  // redirecting server decodes one layer.
  std::string out;
  // The loop variable is unsigned because a negative char would be out of range for isalnum and
  // would give a negative index into kHex.
  for (unsigned char c : url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class HttpLimits : public HttpFixture {
 protected:
  // A request of either mode: in memory (a text answer) or to a file.
  Request Make(bool toFile, const std::string& url, std::uint64_t maxBytes) {
    // Both modes get the same limit, so one table of cases can check them alike.
    return toFile ? Request::GetFile(url, folder_.string(), "common", maxBytes) : Request::GetText(url, maxBytes);
  }
};

TEST_F(HttpLimits, ABodyOverTheLimitFailsAsSoonAsItIsKnown) {
  OwnServer& own = Own(true);
  const std::string files = Serve();
  struct Case {
    const char* name;
    std::string url;
    std::uint64_t limit;
    const char* error;  // null: the body is taken whole
    bool noByteTaken = false;
  };
  // The limit is inclusive: the 13-byte hello.txt passes at 13 and fails at 12. The first two
  // failures are decided by the Content-Length header, while /endless is chunked and announces no
  // length, so only counting the arriving bytes can stop it.
  const Case cases[] = {
      {"exactly the limit", files + "/hello.txt", 13, nullptr},
      {"one byte over, from Content-Length", files + "/hello.txt", 12,
       "the answer's Content-Length of 13 bytes is over the limit of 12 bytes"},
      {"a claimed 6 GB, before any byte", own.base() + "/claims", engine::http::kTextAnswerLimit,
       "the answer's Content-Length of 6000000000 bytes is over the limit of 1048576 bytes", true},
      {"a body that never ends", own.base() + "/endless", 100'000,
       "the answer is longer than the limit of 100000 bytes"},
  };
  for (const bool toFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (toFile ? ", to a file" : ", in memory"));
      Request request = Fetch(Make(toFile, c.url, c.limit));
      ASSERT_TRUE(request.IsDone());
      if (c.error == nullptr) {
        EXPECT_EQ(request.result(), Result::Success) << request.error();
        EXPECT_EQ(request.downloadedBytes(), 13u);
      } else {
        EXPECT_EQ(request.result(), Result::ConnectionError);
        EXPECT_EQ(request.error(), c.error);
        // /endless is written in chunks of 65536 bytes, so the second one would take the count to
        // 131072; the count must still not pass 100000.
        EXPECT_LE(request.downloadedBytes(), c.limit) << "no byte past the limit is taken";
        EXPECT_FALSE(request.text().has_value());
        EXPECT_FALSE(request.filePath().has_value());
      }
      if (c.noByteTaken) {
        EXPECT_EQ(request.downloadedBytes(), 0u);
      }
      // Dropping the handle must leave the folder empty, after a success as well as a failure. The
      // folder is shared by all cases, so a leftover file would also fail the ones after it.
      request = Request();
      EXPECT_THAT(Entries(folder_), IsEmpty());
    }
  }
}

TEST_F(HttpLimits, TextAnswersHaveAOneMebibyteLimitByDefault) {
  // This fixture's large.bin is 1024 * 1024 + 17 = 1048593 bytes, 17 over the default limit.
  Request request = Fetch(Request::GetText(Serve() + "/large.bin"));
  EXPECT_EQ(request.result(), Result::ConnectionError);
  EXPECT_EQ(request.error(), "the answer's Content-Length of 1048593 bytes is over the limit of 1048576 bytes");
  // Uses the running server's URL, since another Serve() would replace that server.
  Request unlimited = Fetch(Request::Get(server_->baseUrl() + "/large.bin"));
  EXPECT_EQ(unlimited.result(), Result::Success) << "a plain Get keeps no limit";
  EXPECT_EQ(unlimited.bytes().size(), large_.size());
}

TEST_F(HttpLimits, RedirectsKeepTheSchemesStrength) {
  OwnServer& secure = Own(true);
  // `secure` stays valid after this second call, because the fixture's vector holds pointers to
  // the servers, not the servers themselves.
  OwnServer& plain = Own(false);
  struct Case {
    const char* name;
    std::string url;
    const char* error;  // null: followed to "hello, world\n"
    bool downgrade = false;
  };
  const std::string downgrade = plain.base() + "/hello.txt";
  // Schemes are case-insensitive, so the upper-case case swaps the first four characters for
  // "HTTP" and must be refused too. The three-step case starts on plain HTTP and shows that the
  // check applies to each hop, not just to the scheme of the first URL.
  const Case cases[] = {
      {"https to https", secure.base() + "/redirect?to=/hello.txt", nullptr},
      {"http to https", plain.base() + "/redirect?to=" + Escaped(secure.base() + "/hello.txt"), nullptr},
      {"https to http", secure.base() + "/redirect?to=" + Escaped(downgrade),
       "redirect from https to http refused: http://", true},
      {"https to http, upper case", secure.base() + "/redirect?to=" + Escaped("HTTP" + downgrade.substr(4)),
       "redirect from https to http refused: HTTP://", true},
      {"http to https to http",
       plain.base() + "/redirect?to=" + Escaped(secure.base() + "/redirect?to=" + Escaped(downgrade)),
       "redirect from https to http refused"},
      {"a redirect loop", secure.base() + "/loop", "Maximum (10) redirects followed"},
  };
  for (const bool toFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (toFile ? ", to a file" : ", in memory"));
      // Counted afresh for each case, as some cases rightly ask the plain server. The http to
      // https to http case does so in its first step, which is why it does not set `downgrade`.
      plain.requests = 0;
      Request request = Fetch(Make(toFile, c.url, engine::http::kTextAnswerLimit));
      ASSERT_TRUE(request.IsDone());
      if (c.error == nullptr) {
        EXPECT_EQ(request.result(), Result::Success) << request.error();
        EXPECT_EQ(toFile ? ReadFile(*request.filePath()) : std::string(*request.text()), "hello, world\n");
      } else {
        EXPECT_EQ(request.result(), Result::ConnectionError);
        // The refused URL holds a port that differs from run to run, so only the fixed part of the
        // message is compared.
        EXPECT_THAT(request.error(), HasSubstr(c.error));
        EXPECT_FALSE(request.text().has_value());
        if (c.downgrade) {
          EXPECT_EQ(plain.requests, 0) << "nothing is asked in the clear";
        }
      }
      request = Request();
      EXPECT_THAT(Entries(folder_), IsEmpty());
    }
  }
}

}  // namespace
