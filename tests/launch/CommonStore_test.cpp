// The common store: its folder, the atomic store of a copy and what a
// failure leaves, which copy opens; then a failed store through the chain.
#include "launch/CommonStore.h"

#include <cerrno>
#include <cstring>

#include "ChainFixture.h"

namespace launchtest {
namespace {

using launch::CommonStore;
using launch::LaunchFailure;
using launch::Stage;

TEST(CommonStoreFolder, PersistentPathIdentifierVersionAndBuildNumber) {
  EXPECT_EQ(CommonStore::FolderFor("/data", "com.example.test", "1.2.3", 45), "/data/com.example.test/1.2.3-45");
  EXPECT_EQ(CommonStore::FolderFor("/data", "com.example.test", "1.2.3", 0), "/data/com.example.test/1.2.3-0");
  EXPECT_EQ(CommonStore::FolderFor("", "", "", -1), "//--1");
}

class CommonStoreUnit : public ::testing::Test {
 protected:
  void TearDown() override { engine::fs::SetFaultForTests(engine::fs::Fault::None); }

  static std::span<const std::uint8_t> View(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
  // Names in the store folder, sorted (a temporary file left behind shows).
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir tmp_{"starthost-store"};
  const fs::path dir_ = tmp_.path();
  const std::string folder_ = (dir_ / "data" / "com.example.test" / "1.2.3-45").string();
  const std::string builtIn_ = (dir_ / "BuiltInAB").string();
  const CommonStore store_{folder_, builtIn_, "common"};
  engine::CapturingLogSink log_;
};

TEST_F(CommonStoreUnit, WriteReplacesTheCopyWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::function<void()> prepare;  // before the write
    engine::fs::Fault fault;
    std::function<std::string()> error;  // empty: the write succeeds
  };
  auto previous = [&]() {
    testsupport::WriteTextFile(store_.StoredPath(), "previous");
  };
  const std::vector<Case> cases{
      {"no folder yet: made with its parents", []() {}, engine::fs::Fault::None, nullptr},
      {"an old copy is replaced", previous, engine::fs::Fault::None, nullptr},
      {"disk full", previous, engine::fs::Fault::DiskFull,
       [&]() { return "store: cannot write " + store_.StoredPath() + ": " + std::strerror(ENOSPC); }},
      {"rename fails", previous, engine::fs::Fault::RenameFails,
       [&]() { return "store: cannot replace " + store_.StoredPath() + ": " + std::strerror(EIO); }},
      {"a folder where the copy should be",
       [&]() { testsupport::WriteTextFile(store_.StoredPath() + "/inside", "kept"); }, engine::fs::Fault::None,
       [&]() { return "store: cannot replace " + store_.StoredPath() + ": " + std::strerror(EISDIR); }},
      {"a file where the store folder should be",
       [&]() { testsupport::WriteTextFile(folder_, "kept"); }, engine::fs::Fault::None,
       [&]() {
         std::error_code ec;
         fs::create_directories(folder_, ec);
         return "store: cannot create the folder " + folder_ + ": " + ec.message();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "data");
    c.prepare();
    auto before = Entries();
    std::optional<std::string> copyBefore;
    if (fs::is_regular_file(store_.StoredPath())) copyBefore = testsupport::ReadTextFile(store_.StoredPath());
    engine::fs::SetFaultForTests(c.fault);
    auto failure = store_.Write(View("new copy"));
    engine::fs::SetFaultForTests(engine::fs::Fault::None);
    if (!c.error) {
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), "new copy");
      EXPECT_EQ(Entries(), std::vector<std::string>{"common"});
      EXPECT_TRUE(store_.HasStoredCopy());
    } else {
      EXPECT_EQ(failure, (LaunchFailure{Stage::Store, c.error()}));
      EXPECT_EQ(Entries(), before) << "nothing is left behind";
      if (copyBefore) {
        EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), *copyBefore) << "the previous copy is whole";
      }
    }
    EXPECT_TRUE(log_.Entries().empty()) << "the store logs nothing of its own";
  }
}

TEST_F(CommonStoreUnit, OpensTheStoredCopyWheneverItExists) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool opens;
    bool stored;  // the stored copy was the one tried
  };
  auto builtIn = [&]() { testsupport::WriteBundle(store_.BuiltInPath(), CommonAssets()); };
  const std::vector<Case> cases{
      {"stored copy and built-in copy",
       [&]() {
         builtIn();
         testsupport::WriteBundle(store_.StoredPath(), CommonAssets("stored"));
       },
       true, true},
      {"no store folder", builtIn, true, false},
      {"a store folder without the copy",
       [&]() {
         builtIn();
         fs::create_directories(folder_);
       },
       true, false},
      {"a folder in the copy's place",
       [&]() {
         builtIn();
         fs::create_directories(store_.StoredPath());
       },
       true, false},
      {"a stored copy that does not open: no built-in copy instead",
       [&]() {
         builtIn();
         testsupport::WriteTextFile(store_.StoredPath(), "not a bundle");
       },
       false, true},
      {"no copy at all", []() {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "data");
    fs::remove_all(builtIn_);
    c.prepare();
    log_.Clear();
    auto opened = store_.Open();
    std::string path = c.stored ? store_.StoredPath() : store_.BuiltInPath();
    EXPECT_EQ(opened.bundle != nullptr, c.opens);
    EXPECT_EQ(opened.stored, c.stored);
    EXPECT_EQ(log_.Lines(engine::LogLevel::Info), std::vector<std::string>{"LoadFromFile: " + path});
    if (opened.bundle) {
      EXPECT_EQ(opened.bundle->path(), path);
      opened.bundle->Unload(false);
    }
  }
}

// --- through the chain ------------------------------------------------------

using StoreChain = ChainFixture;

TEST_F(StoreChain, StoreFailureKeepsThePreviousCopyAndHash) {
  struct Case {
    const char* what;
    engine::fs::Fault fault;
    // Spoils the store; returns the expected error.
    std::function<std::string()> prepare;
  };
  const std::vector<Case> cases{
      {"disk full", engine::fs::Fault::DiskFull,
       [&] { return "store: cannot write " + StoredCopy() + ": " + std::strerror(ENOSPC); }},
      {"a file where the store folder should be", engine::fs::Fault::None,
       [&] {
         fs::remove_all(StoreFolder());
         testsupport::WriteTextFile(StoreFolder(), "kept");
         std::error_code ec;
         fs::create_directories(StoreFolder(), ec);
         return "store: cannot create the folder " + StoreFolder() + ": " + ec.message();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshWithSignedBundle();
    WritePackage();
    fs::create_directories(StoreFolder());
    testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
    engine::Preferences::SetString(kKey, "G2");
    std::string error = c.prepare();
    // What the store holds before the run: a copy, a folder or a file.
    auto snapshot = [&] {
      std::vector<std::string> out;
      for (const auto& entry : fs::recursive_directory_iterator(DataDir()))
        out.push_back(entry.path().string() + "=" + (entry.is_regular_file() ? testsupport::ReadTextFile(entry.path()) : ""));
      std::sort(out.begin(), out.end());
      return out;
    };
    auto before = snapshot();
    Consent();  // given before the fault, which also fails preference writes
    engine::fs::SetFaultForTests(c.fault);
    Run();
    engine::fs::SetFaultForTests(engine::fs::Fault::None);
    EXPECT_EQ(From("[DownloadCommonAB] " + BundleUrl("H"), 3),
              (std::vector<std::string>{"[DownloadCommonAB] " + BundleUrl("H"), "UpdateDllAB: " + StoreFolder(), error}));
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{error});
    EXPECT_EQ(log_.Entries().back().text, error) << "nothing runs after the failure";
    EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB Success"));
    EXPECT_EQ(snapshot(), before) << "the previous copy is whole and nothing is left behind";
    EXPECT_EQ(StoredHash(), "G2");
    EXPECT_FALSE(Launched());
  }
}

}  // namespace
}  // namespace launchtest
