/*
 * Tests the Preferences store through real files, covering persistence, corrupt content, failed
 * writes and missing folders. Preferences is static, so ResetForTests followed by Open stands in
 * for a new run of the program: it drops the values in memory, and what is read afterwards must
 * come from disk. Log messages are compared through a CapturingLogSink that has to exist before
 * the call under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/FileSystem.h"
#include "engine/app/Preferences.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::Preferences;
using Strings = std::vector<std::string>;

class PreferencesStore : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::ResetForTests();
    file_ = (dir_ / "prefs.json").string();
  }
  void TearDown() override {
    Preferences::ResetForTests();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testsupport::TempDir tmp_{"starthost-prefs"};
  // Initialised from tmp_, so it must stay declared after it.
  const fs::path dir_ = tmp_.path();
  std::string file_;
};

TEST_F(PreferencesStore, ValuesSurviveAReopen) {
  Preferences::Open(file_);
  EXPECT_FALSE(Preferences::HasKey("PrivatePolicy"));
  Preferences::SetInt("PrivatePolicy", 0);
  Preferences::SetString("PUBLISH_INFO_KEY", "出版信息");
  Preferences::ResetForTests();
  // The key is gone from memory after the reset, which proves that the values found after the next
  // Open were read from the file.
  EXPECT_FALSE(Preferences::HasKey("PrivatePolicy"));
  Preferences::Open(file_);
  EXPECT_TRUE(Preferences::HasKey("PrivatePolicy"));
  // The default 5 differs from the stored 0, so a lost value cannot pass as a stored one.
  EXPECT_EQ(Preferences::GetInt("PrivatePolicy", 5), 0);
  EXPECT_EQ(Preferences::GetString("PUBLISH_INFO_KEY"), "出版信息");
  // A value of the other kind reads as the default.
  EXPECT_EQ(Preferences::GetString("PrivatePolicy", "d"), "d");
  EXPECT_EQ(Preferences::GetInt("PUBLISH_INFO_KEY", -1), -1);
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

TEST_F(PreferencesStore, CrashMidWriteLeavesTheOldFileAndTheLeftoverIsIgnored) {
  Preferences::Open(file_);
  Preferences::SetString("hash", "abc");
  // A crash during the next write leaves a partial temporary file behind.
  const std::string leftover = (fs::path(file_).parent_path() / ".prefs.json.tmp-1-2").string();
  std::ofstream(leftover) << R"({"hash": "de)";
  Preferences::ResetForTests();
  engine::CapturingLogSink log;
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetString("hash"), "abc");
  // The leftover is not treated as a corrupt store, so nothing is reported.
  EXPECT_TRUE(log.Entries().empty());
  // A new write must also succeed while the leftover is still in the folder.
  Preferences::SetString("hash", "def");
  Preferences::ResetForTests();
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetString("hash"), "def");
  EXPECT_EQ(Read(leftover), R"({"hash": "de)") << "a leftover is neither read nor reused";
  // The mask keeps just the nine read, write and execute bits, so the expected mode is 0600.
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "only the player reads its preferences";
}

TEST_F(PreferencesStore, CorruptFileIsReportedAndSetAsideNeverEmptiedInPlace) {
  struct Case {
    const char* content;
    const char* reason;
  };
  // The three cases fail at different stages: text that does not parse, a valid document of the
  // wrong kind, and an object holding a value that is neither of the supported types.
  const Case cases[] = {
      {"{\"a\": ", "malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 7: syntax error "
                   "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"[1]", "not a JSON object"},
      {"{\"a\": 1.5}", "the value of \"a\" is neither a text nor a 32-bit integer"},
  };
  // n runs across the cases because files set aside earlier stay in the folder: the first case
  // ends in .corrupt-1, the second in .corrupt-2, so no earlier copy is overwritten.
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    std::ofstream(file_) << c.content;
    engine::CapturingLogSink log;
    Preferences::Open(file_);
    std::string aside = file_ + ".corrupt-" + std::to_string(n);
    EXPECT_EQ(log.Texts(), (Strings{"Preferences: the store file " + file_ + " is unusable (" + c.reason +
                                    "); set aside as " + aside}));
    EXPECT_EQ(Read(aside), c.content);
    // Setting aside moves the file, and Open does not create a new one; the first SetInt below
    // does.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_FALSE(Preferences::HasKey("a"));
    Preferences::SetInt("fresh", 1);
    Preferences::ResetForTests();
    // This store is still open when the next round calls Open, which therefore has to read the
    // file afresh.
    Preferences::Open(file_);
    EXPECT_EQ(Preferences::GetInt("fresh"), 1);
    fs::remove(file_);
  }
}

TEST_F(PreferencesStore, FailedWriteIsLoggedAndKeepsTheFileAsItWas) {
  Preferences::Open(file_);
  Preferences::SetString("k", "old");
  // The fault is switched on only after "old" is on disk and off again right after the failing
  // write, so just that one write is affected.
  engine::fs::SetFaultForTests(engine::fs::Fault::DiskFull);
  engine::CapturingLogSink log;
  Preferences::SetString("k", "new");
  engine::fs::SetFaultForTests(engine::fs::Fault::None);
  EXPECT_EQ(log.Texts(), (Strings{"Preferences: cannot write " + file_ + ": No space left on device"}));
  EXPECT_EQ(Preferences::GetString("k"), "new");  // for this run
  // The reset discards the "new" held in memory, so the reopened store shows what the failed write
  // left on disk.
  Preferences::ResetForTests();
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetString("k"), "old");
}

TEST_F(PreferencesStore, StoreFolderIsCreatedOnFirstWrite) {
  std::string nested = (dir_ / "a" / "b" / "prefs.json").string();
  // Neither "a" nor "b" exists yet, so Open has to accept a path whose folders are missing.
  Preferences::Open(nested);
  Preferences::SetInt("x", 3);
  Preferences::ResetForTests();
  Preferences::Open(nested);
  EXPECT_EQ(Preferences::GetInt("x"), 3);
}
