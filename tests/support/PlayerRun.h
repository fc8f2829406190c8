// Runs build/starthost as a user's shell would, for the player suites, to its
// end or started for the caller to stop: the arguments quoted, stdin from
// /dev/null, stdout and stderr captured in files of a scratch folder the
// caller owns. Text helpers the suites share
// come along. Main thread; one run at a time per scratch folder.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestBundles.h"

extern char** environ;

namespace testsupport {

// s as one word for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct PlayerOutcome {
  int code = -1;  // the exit status; -1 when the player did not exit normally
  std::string out;
  std::string err;
};

// The shell command that runs the player with args, its output going to
// scratch/out and scratch/err.
inline std::string PlayerCommand(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string cmd = ShellQuote(std::string(STARTHOST_BUILD_DIR) + "/starthost");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  return cmd + " </dev/null >" + ShellQuote((scratch / "out").string()) + " 2>" +
         ShellQuote((scratch / "err").string());
}

// Runs the player with args; its output goes through scratch/out and scratch/err.
inline PlayerOutcome RunPlayer(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  int status = std::system(PlayerCommand(args, scratch).c_str());
  PlayerOutcome r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadTextFile(scratch / "out");
  r.err = ReadTextFile(scratch / "err");
  return r;
}

// Starts the player as RunPlayer does, without waiting: the id of the
// player's own process (the shell execs it), or -1 when it cannot start.
inline pid_t StartPlayer(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string sh = "/bin/sh", flag = "-c", command = "exec " + PlayerCommand(args, scratch);
  char* argv[] = {sh.data(), flag.data(), command.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, sh.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

}  // namespace testsupport
