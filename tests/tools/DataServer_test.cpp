/*
 * Checks the file server twice: in process, by starting it on a temporary folder and sending raw
 * requests, and as the built command-line program, spawned as a child process. The fixture lays
 * out one file inside the served folder and one just outside it, so a leak shows up as the outer
 * file's text in an answer. Both tests learn the port from the server itself and need no fixed
 * one.
 */
#include "DataServer.h"
#include "support/TempDir.h"
#include "tools/RawHttp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program; the spawned tool gets the test's
// environment through it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using tooltest::RawGet;
using tooltest::StatusLine;

class DataServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "www" / "sub");
    std::ofstream(dir_ / "www" / "hello.txt") << "hello\n";
    std::ofstream(dir_ / "secret.txt") << "outside\n";
    // The link's own path lies inside the served folder while its target lies outside, so checking
    // the request path alone would not catch it.
    fs::create_symlink(dir_ / "secret.txt", dir_ / "www" / "link.txt");
  }
  testsupport::TempDir tmp_{"starthost-dataserver"};
  // Initialised from tmp_, so it must stay declared after it.
  const fs::path dir_ = tmp_.path();
};

TEST_F(DataServerTest, ServesOnlyFilesInsideItsFolder) {
  std::ostringstream log;
  dataserver::Options options;
  options.root = dir_ / "www";
  options.log = &log;
  struct Case {
    const char* path;
    const char* status;
  };
  // The dots are resolved before the decision: "/sub/../hello.txt" ends inside the folder and is
  // served, "/sub/../../secret.txt" climbs one level too far and is refused. A folder such as
  // "/sub" gets the same 404 as a missing name.
  const Case cases[] = {
      {"/hello.txt", "HTTP/1.1 200 OK"},
      {"/sub/../hello.txt", "HTTP/1.1 200 OK"},
      {"/../secret.txt", "HTTP/1.1 404 Not Found"},
      {"/sub/../../secret.txt", "HTTP/1.1 404 Not Found"},
      {"/%2e%2e/secret.txt", "HTTP/1.1 404 Not Found"},
      {"/link.txt", "HTTP/1.1 404 Not Found"},
      {"/sub", "HTTP/1.1 404 Not Found"},
      {"/missing", "HTTP/1.1 404 Not Found"},
  };
  {
    // Lives in an inner block so that the server is gone before the log is read; the log stream is
    // declared outside because the server writes to it.
    dataserver::DataServer server(options);
    const int port = server.Start();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      const std::string answer = RawGet(port, c.path);
      EXPECT_EQ(StatusLine(answer), c.status);
      EXPECT_EQ(answer.find("outside"), std::string::npos);
    }
    EXPECT_TRUE(RawGet(port, "/hello.txt").ends_with("\r\n\r\nhello\n"));
  }
  // One line per request; a streamed body logs when it has been sent, so order may vary.
  std::vector<std::string> lines;
  std::istringstream stream(log.str());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // One line for each case plus one for the extra body check: 8 + 1 = 9.
  EXPECT_EQ(lines.size(), std::size(cases) + 1);
  // The count is 2, not 3, although "/sub/../hello.txt" returns the same file: the log keeps the
  // path with its dots unresolved. The 6 is the byte length of "hello\n".
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /hello.txt 200 6"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /../secret.txt 404 10"), 2);  // %2e%2e decodes to ..
}

TEST_F(DataServerTest, ToolPrintsItsAddressFirst) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe. The parent later closes its own write end, so
  // its read loop ends at end of file if the tool exits without printing a line.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string tool = std::string(STARTHOST_BUILD_DIR) + "/starthost-dataserver";
  const std::string root = (dir_ / "www").string();
  // Port 0 lets the system pick a free port, so the printed line is how the test finds the server.
  const char* argv[] = {tool.c_str(), root.c_str(), "--port", "0", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);

  std::smatch match;
  const bool matched = std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"));
  // Not an ASSERT: returning here would skip the kill and waitpid below and leave the child
  // running.
  EXPECT_TRUE(matched) << line;
  if (matched) {
    EXPECT_EQ(StatusLine(RawGet(std::stoi(match[1].str()), "/hello.txt")), "HTTP/1.1 200 OK");
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
