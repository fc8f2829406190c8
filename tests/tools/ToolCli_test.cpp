// The command-line conventions of every tool: --version, exit status 2 and a
// plain message for a usage error, 1 for a failure while running, and both
// written in --help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "support/TempDir.h"
#include "tools/RawHttp.h"
#include "tools/ToolRun.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using tooltest::ToolRun;

// Compared as a substring of the help text, so a tool's help may say more around it but must hold
// this sentence word for word.
constexpr const char* kExitStatuses = "Exit status: 0 done, 1 failed while running, 2 usage error.";

class ToolCli : public ::testing::Test {
 protected:
  ToolRun Run(const std::string& tool, const std::string& args) { return tooltest::RunTool(tool, args, dir_); }

  testsupport::TempDir tmp_{"starthost-tool-cli"};
  const std::filesystem::path dir_ = tmp_.path();
  // Goes into the arguments without quotes, and the shell splits those, so the temporary path must
  // hold no blanks.
  const std::string folder_ = dir_.string();
};

TEST_F(ToolCli, VersionAndHelpEndWithStatusZero) {
  for (const std::string tool : {"starthost-bundle", "starthost-dataserver"}) {
    SCOPED_TRACE(tool);
    ToolRun version = Run(tool, "--version");
    EXPECT_EQ(version.status, 0);
    // MatchesRegex must match the whole output, so anything before the tool name or after the
    // newline fails.
    EXPECT_THAT(version.out, MatchesRegex(tool + " [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    ToolRun help = Run(tool, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr(kExitStatuses));
    EXPECT_EQ(help.err, "");
  }
  // Asking a subcommand for help succeeds although its required arguments are absent, and the exit
  // status sentence is repeated there.
  ToolRun sub = Run("starthost-bundle", "verify --help");
  EXPECT_EQ(sub.status, 0);
  EXPECT_THAT(sub.out, HasSubstr("--record"));
  EXPECT_THAT(sub.out, HasSubstr(kExitStatuses));
}

TEST_F(ToolCli, AUsageErrorIsStatusTwoWithAPlainMessage) {
  struct Case {
    const char* tool;
    std::string args;
    std::string message;
  };
  // The arguments need not name real files where parsing fails first, as with FILE in the sign
  // case. An unknown word such as "frobnicate" is reported as a missing subcommand. The numbers
  // probe the edges: 70000 is above the port limit of 65535, 0 is below the smallest rate, and the
  // twenty-digit value is larger than an unsigned 64-bit integer can hold, so it must be refused,
  // not wrapped.
  const Case cases[] = {
      {"starthost-bundle", "", "A subcommand is required"},
      {"starthost-bundle", "frobnicate", "A subcommand is required"},
      {"starthost-bundle", "sign FILE --hash h", "--key is required"},
      {"starthost-bundle", "list a b", "The following argument was not expected: b"},
      {"starthost-dataserver", "", "folder is required"},
      {"starthost-dataserver", folder_ + " --port 70000",
       "--port: expected a whole number from 0 to 65535, got \"70000\""},
      {"starthost-dataserver", folder_ + " --port abc", "--port: expected a whole number from 0 to 65535, got \"abc\""},
      {"starthost-dataserver", folder_ + " --rate 0", "--rate: expected a whole number of 1 or more, got \"0\""},
      {"starthost-dataserver", folder_ + " --rate 1.5", "--rate: expected a whole number of 1 or more, got \"1.5\""},
      {"starthost-dataserver", folder_ + " --cut-after -1", "--cut-after: expected a whole number, got \"-1\""},
      {"starthost-dataserver", folder_ + " --cut-after 99999999999999999999",
       "--cut-after: expected a whole number, got \"99999999999999999999\""},
      {"starthost-dataserver", folder_ + " --cert " + folder_, "--cert: File is actually a directory: " + folder_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    ToolRun run = Run(c.tool, c.args);
    EXPECT_EQ(run.status, 2);
    // The whole of stderr is compared, so a second message or a stray log line fails the case as
    // well.
    EXPECT_EQ(run.err, "error: " + c.message + "\nRun with --help for more information.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ToolCli, AFailureWhileRunningIsStatusOne) {
  // A port some other socket listens on.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port makes bind choose a free one; getsockname below reads back which. The socket
  // has to stay open until the server has been run, since that is what makes the port taken.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(sock, 1), 0);
  socklen_t length = sizeof addr;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
  const std::string port = std::to_string(ntohs(addr.sin_port));

  ToolRun server = Run("starthost-dataserver", folder_ + " --port " + port);
  EXPECT_EQ(server.status, 1);
  EXPECT_EQ(server.err, "starthost-dataserver: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
  // The path passes argument parsing, which does not check that the bundle exists; opening it is
  // what fails, hence status 1 and no hint about --help. The exact comparison also requires that
  // nothing is logged to stderr on the way.
  ToolRun list = Run("starthost-bundle", "list " + folder_ + "/missing");
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.err, "error: cannot open " + folder_ + "/missing as a bundle\n");
  ::close(sock);
}

}  // namespace
