#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/FileSystem.h"
#include "engine/base/errors.h"
#include "support/TempDir.h"

namespace {

class WriteFileAtomic : public ::testing::Test {
 protected:
  void TearDown() override { engine::fs::SetFaultForTests(engine::fs::Fault::None); }
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
  std::size_t FileCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
  }
  testsupport::TempDir tmp_{"starthost-fs"};
  const std::filesystem::path dir_ = tmp_.path();
};

TEST_F(WriteFileAtomic, ReplacesTheWholeContent) {
  auto path = (dir_ / "common").string();
  engine::fs::WriteFileAtomic(path, Bytes("first, longer content"));
  engine::fs::WriteFileAtomic(path, Bytes("second"));
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(FileCount(), 1u);  // no temporary file left behind
}

TEST_F(WriteFileAtomic, FaultsKeepThePreviousCopyAndLeaveNoTemporaryFile) {
  for (auto fault : {engine::fs::Fault::DiskFull, engine::fs::Fault::RenameFails}) {
    auto path = (dir_ / "common").string();
    engine::fs::SetFaultForTests(engine::fs::Fault::None);
    engine::fs::WriteFileAtomic(path, Bytes("good"));
    engine::fs::SetFaultForTests(fault);
    EXPECT_THROW(engine::fs::WriteFileAtomic(path, Bytes("new bytes")), engine::IOError);
    EXPECT_EQ(Read(path), "good");
    EXPECT_EQ(FileCount(), 1u);
  }
}

TEST_F(WriteFileAtomic, MissingFolderIsAnIOErrorNamingIt) {
  auto path = (dir_ / "no" / "such" / "common").string();
  try {
    engine::fs::WriteFileAtomic(path, Bytes("x"));
    FAIL() << "expected an IOError";
  } catch (const engine::IOError& e) {
    EXPECT_NE(std::string(e.what()).find((dir_ / "no" / "such").string()), std::string::npos) << e.what();
  }
}

}  // namespace
