// Something other than a regular file at the preference file's path (a FIFO,
// a folder, a socket, a device) is a corrupt store: Open never blocks on it,
// reports it and sets it aside, and the store starts empty.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/app/Preferences.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::Preferences;

namespace {

struct SpecialFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  fs::file_type type;  // what is found set aside (links are not followed)
};

void MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

void PrintTo(const SpecialFile& c, std::ostream* os) { *os << c.name; }

const SpecialFile kCases[] = {
    {"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, fs::file_type::fifo},
    {"Folder", [](const std::string& p) { fs::create_directory(p); }, fs::file_type::directory},
    {"Socket", MakeSocket, fs::file_type::socket},
    {"LinkToADevice", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, fs::file_type::symlink},
};

class PreferencesSpecialFile : public ::testing::TestWithParam<SpecialFile> {
 protected:
  void SetUp() override { Preferences::ResetForTests(); }
  void TearDown() override { Preferences::ResetForTests(); }

  // Opens the store; a blocked open fails the test and is then released by
  // a writer on the FIFO.
  void OpenWithin(std::chrono::seconds limit) {
    auto opened = std::async(std::launch::async, [&] { Preferences::Open(file_); });
    if (opened.wait_for(limit) == std::future_status::ready) return opened.get();
    ADD_FAILURE() << "Open blocked on the " << GetParam().name;
    int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    opened.get();
  }

  testsupport::TempDir tmp_{"starthost-prefs-special"};
  const std::string file_ = (tmp_.path() / "prefs.json").string();
};

}  // namespace

TEST_P(PreferencesSpecialFile, IsSetAsideWithoutBlocking) {
  GetParam().make(file_);
  engine::CapturingLogSink log;
  OpenWithin(std::chrono::seconds(5));
  const std::string aside = file_ + ".corrupt-1";
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Preferences: the store file " + file_ +
                                                  " is unusable (not a regular file); set aside as " + aside});
  EXPECT_EQ(fs::symlink_status(aside).type(), GetParam().type);
  EXPECT_FALSE(Preferences::HasKey("a"));
  Preferences::SetInt("a", 1);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file_)));
  Preferences::ResetForTests();
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetInt("a"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PreferencesSpecialFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
