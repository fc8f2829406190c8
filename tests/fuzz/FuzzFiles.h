// For fuzz targets whose parser reads a file: one scratch folder per process
// (in /dev/shm when there is one, so runs stay fast), removed at exit.
// Failures abort: a target that cannot write its input has nothing to test.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string name = base + "/starthost-fuzz-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    static const std::string removed = name;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed, ignored);
    });
    return std::filesystem::path(name);
  }();
  return folder;
}

// Writes the input as the whole file at path (folders made as needed).
inline void WriteInput(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

}  // namespace fuzzsupport
