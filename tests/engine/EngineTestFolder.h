// A temporary folder removed with its contents at the end of a test, and a
// stable test-name form for table parameters.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CaseName.h"
#include "support/TempDir.h"

using testsupport::CaseName;

class EngineTestFolder {
 public:
  void Write(const std::string& relative, const std::string& text) const {
    auto path = root() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  const std::filesystem::path& root() const { return tmp_.path(); }

 private:
  testsupport::TempDir tmp_{"engine"};
};
