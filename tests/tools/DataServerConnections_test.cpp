// How the data server treats connections: it answers small requests without
// waiting on Nagle, never shares a port with another server, and answers a
// range request with the whole file and a plain 200.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <filesystem>
#include <fstream>

#include "DataServer.h"
#include "support/TempDir.h"
#include "tools/RawHttp.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using tooltest::RawGet;
using tooltest::StatusLine;

int LocalPort(int sock, bool peer) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &length)
                      : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
  return rc == 0 && addr.sin_family == AF_INET ? ntohs(addr.sin_port) : -1;
}

class DataServerConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "www");
    std::ofstream(dir_ / "www" / "digits.txt") << "0123456789";
    options_.root = dir_ / "www";
  }
  testsupport::TempDir tmp_{"starthost-dataserver-connections"};
  const fs::path dir_ = tmp_.path();
  dataserver::Options options_;
};

TEST_F(DataServerConnections, ARangeRequestGetsTheWholeFileWithAPlain200) {
  dataserver::DataServer server(options_);
  const int port = server.Start();
  struct Case {
    const char* path;
    const char* range;
    const char* status;
    const char* body;
  };
  const Case cases[] = {
      {"/digits.txt", "bytes=2-4", "HTTP/1.1 200 OK", "0123456789"},
      {"/digits.txt", "bytes=-3", "HTTP/1.1 200 OK", "0123456789"},
      {"/digits.txt", "bytes=0-0,5-6", "HTTP/1.1 200 OK", "0123456789"},
      {"/digits.txt", "bytes=100-", "HTTP/1.1 200 OK", "0123456789"},
      {"/missing", "bytes=2-4", "HTTP/1.1 404 Not Found", "not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.range);
    const std::string answer = RawGet(port, c.path, std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(StatusLine(answer), c.status);
    EXPECT_THAT(answer, Not(HasSubstr("Content-Range")));
    EXPECT_THAT(answer, HasSubstr("Content-Length: " + std::to_string(std::string(c.body).size()) + "\r\n"));
    EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + c.body)) << answer;
  }
}

TEST_F(DataServerConnections, AcceptedConnectionsSendWithoutDelay) {
  dataserver::DataServer server(options_);
  const int port = server.Start();
  const int client = tooltest::Connect(port);
  ASSERT_GE(client, 0);
  // The server's end of this connection is a descriptor of this process.
  const std::string request = "GET /digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(client, request.data(), request.size(), 0);
  char buffer[512];
  ASSERT_GT(::recv(client, buffer, sizeof buffer, 0), 0);
  const int clientPort = LocalPort(client, false);
  int accepted = 0, checked = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd == client || LocalPort(fd, false) != port || LocalPort(fd, true) != clientPort) continue;
    int on = 0;
    socklen_t length = sizeof on;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length), 0);
    accepted += on != 0;
    ++checked;
  }
  ::close(client);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(accepted, 1);
}

TEST_F(DataServerConnections, APortInUseIsRefusedAndSaysWhy) {
  dataserver::DataServer first(options_);
  const int port = first.Start();
  options_.port = port;
  dataserver::DataServer second(options_);
  try {
    second.Bind();
    ADD_FAILURE() << "a second server listens on port " << port;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  }
  EXPECT_EQ(StatusLine(RawGet(port, "/digits.txt")), "HTTP/1.1 200 OK") << "the first one still serves";
}

}  // namespace
