// A temporary folder removed with its contents at the end of a test, and a
// stable test-name form for table parameters.
#pragma once

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class EngineTestFolder {
 public:
  EngineTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~EngineTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  EngineTestFolder(const EngineTestFolder&) = delete;
  EngineTestFolder& operator=(const EngineTestFolder&) = delete;

  void Write(const std::string& relative, const std::string& text) const {
    auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

inline std::string CaseName(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out.push_back(std::isalnum(c) ? static_cast<char>(c) : '_');
  return out.empty() ? std::string("empty") : out;
}
