/*
 * Checks that the key-value store brings its values back after a reopen, and how it copes with a
 * half-written, corrupt or unwritable file. The store is static, so the fixture resets it before
 * and after each test and points it at a path inside a temporary folder. Within a test,
 * ResetForTests followed by Open plays the part of a program restart, so what is read afterwards
 * has to come from disk. Log output is captured by a sink created before the step being checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using Strings = std::vector<std::string>;

class PlayerPrefsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::ResetForTests();
    file_ = (dir_ / "prefs.json").string();
  }
  void TearDown() override {
    PlayerPrefs::ResetForTests();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Must stay above dir_: members are initialised in declaration order, and dir_ reads its path
  // from here.
  testsupport::TempDir tmp_{"starthost-prefs"};
  const fs::path dir_ = tmp_.path();
  std::string file_;
};

TEST_F(PlayerPrefsStore, ValuesSurviveAReopen) {
  PlayerPrefs::Open(file_);
  EXPECT_FALSE(PlayerPrefs::HasKey("PrivatePolicy"));
  PlayerPrefs::SetInt("PrivatePolicy", 0);
  PlayerPrefs::SetString("PUBLISH_INFO_KEY", "出版信息");
  // Forgets the values in memory. No save call comes before it, so the reads after the reopen show
  // that the Set calls had already written the file.
  PlayerPrefs::ResetForTests();
  EXPECT_FALSE(PlayerPrefs::HasKey("PrivatePolicy"));
  PlayerPrefs::Open(file_);
  EXPECT_TRUE(PlayerPrefs::HasKey("PrivatePolicy"));
  // The default 5 differs from the stored 0, so a stored zero cannot be mistaken for a missing
  // key.
  EXPECT_EQ(PlayerPrefs::GetInt("PrivatePolicy", 5), 0);
  EXPECT_EQ(PlayerPrefs::GetString("PUBLISH_INFO_KEY"), "出版信息");
  // A value of the other kind reads as the default.
  EXPECT_EQ(PlayerPrefs::GetString("PrivatePolicy", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("PUBLISH_INFO_KEY", -1), -1);
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

TEST_F(PlayerPrefsStore, CrashMidWriteLeavesTheOldFileAndTheLeftoverIsIgnored) {
  PlayerPrefs::Open(file_);
  PlayerPrefs::SetString("hash", "abc");
  // A crash during the next write leaves a partial temporary file behind.
  std::ofstream(file_ + ".tmp") << R"({"hash": "de)";
  PlayerPrefs::ResetForTests();
  engine::CapturingLogSink log;
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetString("hash"), "abc");
  EXPECT_TRUE(log.Entries().empty());
  // The leftover still occupies the temporary path here, so this write has to replace it and then
  // clear it away.
  PlayerPrefs::SetString("hash", "def");
  PlayerPrefs::ResetForTests();
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetString("hash"), "def");
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

TEST_F(PlayerPrefsStore, CorruptFileIsReportedAndSetAsideNeverEmptiedInPlace) {
  struct Case {
    const char* content;
    const char* reason;
  };
  const Case cases[] = {
      {"{\"a\": ", "malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 7: syntax error "
                   "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"[1]", "not a JSON object"},
      {"{\"a\": 1.5}", "the value of \"a\" is neither a text nor a 32-bit integer"},
  };
  // Files set aside in earlier rounds stay in the folder, so the expected suffix counts up: the
  // third case ends in ".corrupt-3".
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    // The unnamed stream closes at the end of the statement, so the content is on disk before Open
    // reads it.
    std::ofstream(file_) << c.content;
    engine::CapturingLogSink log;
    PlayerPrefs::Open(file_);
    std::string aside = file_ + ".corrupt-" + std::to_string(n);
    EXPECT_EQ(log.Texts(), (Strings{"PlayerPrefs: the store file " + file_ + " is unusable (" + c.reason +
                                    "); set aside as " + aside}));
    EXPECT_EQ(Read(aside), c.content);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // The store must stay usable after setting a file aside: it starts empty, and this write
    // creates a new file.
    PlayerPrefs::SetInt("fresh", 1);
    PlayerPrefs::ResetForTests();
    PlayerPrefs::Open(file_);
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    fs::remove(file_);
  }
}

TEST_F(PlayerPrefsStore, FailedWriteIsLoggedAndKeepsTheFileAsItWas) {
  PlayerPrefs::Open(file_);
  PlayerPrefs::SetString("k", "old");
  // A folder at this path makes opening it for writing fail whatever rights the user has, and
  // gives the reason text expected below.
  fs::create_directory(file_ + ".tmp");  // the temporary file cannot be made
  engine::CapturingLogSink log;
  PlayerPrefs::SetString("k", "new");
  EXPECT_EQ(log.Texts(), (Strings{"PlayerPrefs: cannot write " + file_ + ": Is a directory"}));
  EXPECT_EQ(PlayerPrefs::GetString("k"), "new");  // for this run
  fs::remove(file_ + ".tmp");
  PlayerPrefs::ResetForTests();
  PlayerPrefs::Open(file_);
  // The failed write changed only the value in memory, so a reopen goes back to the last one that
  // reached the disk.
  EXPECT_EQ(PlayerPrefs::GetString("k"), "old");
}

TEST_F(PlayerPrefsStore, StoreFolderIsCreatedOnFirstWrite) {
  std::string nested = (dir_ / "a" / "b" / "prefs.json").string();
  PlayerPrefs::Open(nested);
  PlayerPrefs::SetInt("x", 3);
  PlayerPrefs::ResetForTests();
  PlayerPrefs::Open(nested);
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 3);
}
