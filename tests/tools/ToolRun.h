// Runs a tool of the build (build/<name>) through the shell and keeps its exit
// status and what it wrote, for the tool suites.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tooltest {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// args go to the shell as written; stdout and stderr pass through files in dir.
inline ToolRun RunTool(const std::string& tool, const std::string& args, const std::filesystem::path& dir) {
  const std::string command = std::string("'") + STARTHOST_BUILD_DIR + "/" + tool + "' " + args + " >'" +
                              (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir / "stdout"), ReadAll(dir / "stderr")};
}

}  // namespace tooltest
