// Runs build/starthost as a user's shell would, for the player suites: the
// arguments quoted, stdin from /dev/null, stdout and stderr captured in
// files of a scratch folder the caller owns. Text helpers the suites share
// come along. Main thread; one run at a time per scratch folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestBundles.h"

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

// Runs the player with args; its output goes through scratch/out and scratch/err.
inline PlayerOutcome RunPlayer(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string cmd = ShellQuote(std::string(STARTHOST_BUILD_DIR) + "/starthost");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += " </dev/null >" + ShellQuote((scratch / "out").string()) + " 2>" + ShellQuote((scratch / "err").string());
  int status = std::system(cmd.c_str());
  PlayerOutcome r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadTextFile(scratch / "out");
  r.err = ReadTextFile(scratch / "err");
  return r;
}

}  // namespace testsupport
