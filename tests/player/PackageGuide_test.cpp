// The walkthrough of docs/package.md, run as a newcomer runs it: its shell
// blocks, exactly as written, in one shell in an empty folder with the build
// folder on PATH. So the guide cannot drift from the tools and the host.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/PlayerRun.h"
#include "support/TempDir.h"
#include "support/TestBundles.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Every ```sh block of the section whose heading begins with `title`, in
// order; empty when the section or its blocks are missing.
std::string ShellBlocksOf(const std::string& markdown, const std::string& title) {
  std::istringstream in(markdown);
  std::string script;
  bool inSection = false, inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (inBlock) {
      if (line == "```")
        inBlock = false;
      else
        script += line + "\n";
    } else if (line.starts_with("## ")) {
      if (inSection) break;
      inSection = line.starts_with(title);
    } else if (inSection && line == "```sh") {
      inBlock = true;
    }
  }
  return script;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

TEST(PackageGuide, TheWalkthroughReachesTheDownloadedGamesFirstScene) {
  std::string guide = testsupport::ReadTextFile(fs::path(STARTHOST_SOURCE_DIR) / "docs" / "package.md");
  std::string script = ShellBlocksOf(guide, "## Walkthrough");
  ASSERT_NE(script, "") << "docs/package.md has no walkthrough with sh blocks";

  testsupport::TempDir tmp("starthost-guide");
  const fs::path dir = tmp.path();
  testsupport::WriteTextFile(dir / "walkthrough.sh", script);
  fs::create_directory(dir / "work");

  // In a process group of its own, so that a data server left running by a
  // failed step goes with it.
  std::string path = std::string(STARTHOST_BUILD_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string command = "cd " + testsupport::ShellQuote((dir / "work").string()) +
                        " && PATH=" + testsupport::ShellQuote(path) +
                        " exec bash -euo pipefail ../walkthrough.sh >../out 2>../err </dev/null";
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  std::string sh = "/bin/sh", flag = "-c";
  char* argv[] = {sh.data(), flag.data(), command.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, sh.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::kill(-pid, SIGTERM);

  std::string out = testsupport::ReadTextFile(dir / "out");
  std::string err = testsupport::ReadTextFile(dir / "err");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stdout:\n" << out << "stderr:\n" << err;
  // Both starts end in the downloaded game; only the first downloads.
  EXPECT_EQ(Count(err, "info: [Game] mygame v1.0.0r2 has started, downloaded\n"), 2u) << err;
  EXPECT_EQ(Count(err, "info: SceneChange: SceneHelper - new scene loaded LaunchScene\n"), 2u) << err;
  EXPECT_EQ(Count(err, "info: UpdateDllAB Success\n"), 1u) << err;
  EXPECT_EQ(Count(err, "warning: "), 0u) << err;
  EXPECT_EQ(Count(err, "error: "), 0u) << err;
  EXPECT_TRUE(fs::is_regular_file(dir / "work" / "data" / "com.example.mygame" / "1.0.0-2" / "common"));
  EXPECT_EQ(Count(testsupport::ReadTextFile(dir / "work" / "server.log"), "GET /bundles/common/common.v2 200"), 1u);
}
