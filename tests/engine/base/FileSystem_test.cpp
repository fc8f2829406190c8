/*
 * Exercises whole-file writes that either replace the target or leave it as it was, and reads that
 * return the exact bytes or an error with path and reason. Each test works in its own temporary
 * folder. Write failures are provoked through a process-wide fault switch, which the write fixture
 * turns off again after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/FileSystem.h"
#include "engine/base/errors.h"
#include "support/TempDir.h"

namespace {

// Shares its name with the function under test, so the tests have to call that one as
// engine::fs::WriteFileAtomic; the bare name means this class.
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
  // Counts the entries directly in dir_, so a temporary file left next to the target raises the
  // result above 1.
  std::size_t FileCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
  }
  testsupport::TempDir tmp_{"starthost-fs"};
  // Must stay below tmp_: members are initialized in order of declaration, and this one reads
  // tmp_.
  const std::filesystem::path dir_ = tmp_.path();
};

TEST_F(WriteFileAtomic, ReplacesTheWholeContent) {
  auto path = (dir_ / "common").string();
  // Longer than the second text, so overwriting in place without truncation would leave a visible
  // tail.
  engine::fs::WriteFileAtomic(path, Bytes("first, longer content"));
  engine::fs::WriteFileAtomic(path, Bytes("second"));
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(FileCount(), 1u);  // no temporary file left behind
}

TEST_F(WriteFileAtomic, FaultsKeepThePreviousCopyAndLeaveNoTemporaryFile) {
  for (auto fault : {engine::fs::Fault::DiskFull, engine::fs::Fault::RenameFails}) {
    auto path = (dir_ / "common").string();
    // The second round starts with the first round's fault still set, which would make the write
    // of "good" throw.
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

class ReadFile : public ::testing::Test {
 protected:
  testsupport::TempDir tmp_{"starthost-fs"};
  const std::filesystem::path dir_ = tmp_.path();
};

TEST_F(ReadFile, ReturnsEveryByteOfTheFile) {
  std::string large(200 * 1024, '\0');
  // The cast keeps the low byte. As 7 is odd, each run of 256 bytes holds every byte value once,
  // so a byte that gets translated or dropped shows up.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  // The explicit length 5 keeps both zero bytes; without it the string would end before the first
  // one.
  const std::string contents[] = {"", "text\n", std::string("\0\xff\r\n\0", 5), large};
  for (const auto& content : contents) {
    SCOPED_TRACE(content.size());
    auto path = (dir_ / "file").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    EXPECT_EQ(engine::fs::ReadFile(path), content);
  }
}

// A reader that trusts the reported size would return an empty string here.
TEST_F(ReadFile, FileWithoutASizeIsReadToItsEnd) {
  // The kernel's status files report size 0.
  EXPECT_NE(engine::fs::ReadFile("/proc/self/status").find("\nPid:"), std::string::npos);
}

TEST_F(ReadFile, FailureNamesThePathAndTheReason) {
  auto locked = dir_ / "locked";
  std::ofstream(locked) << "secret";
  // Removing the file later still works, because deletion depends on the folder's permissions and
  // not on the file's.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  std::vector<Case> cases{{dir_ / "missing", "No such file or directory"}, {dir_, "it is a folder"}};
  if (::geteuid() != 0) cases.push_back({locked, "Permission denied"});  // root reads it anyway
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      engine::fs::ReadFile(c.path.string());
      FAIL() << "expected a ReadError";
    } catch (const engine::fs::ReadError& e) {
      // reason() holds the bare cause; what() wraps it in a sentence with the path.
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_EQ(std::string(e.what()), "cannot read file " + c.path.string() + ": " + c.reason);
    }
  }
}

}  // namespace
