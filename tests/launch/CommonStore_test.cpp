// The common store: its folder, the atomic store of a copy and what a
// failure leaves, which copy opens; then a failed store through the chain.
#include "launch/CommonStore.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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
    bool replaced = false;  // the failure came after the new copy took the place of the old one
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
      {"the folder's sync after the rename fails", previous, engine::fs::Fault::FolderSyncFails,
       [&]() { return "store: cannot sync the folder of " + store_.StoredPath() + ": " + std::strerror(EIO); }, true},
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
      if (c.replaced) {
        EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), "new copy") << "whole, but not known to last";
      } else if (copyBefore) {
        EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), *copyBefore) << "the previous copy is whole";
      }
    }
    EXPECT_TRUE(log_.Entries().empty()) << "the store logs nothing of its own";
  }
}

// A download's file, written and fsynced in the folder, is renamed into
// place: the same whole-or-nothing outcomes as a write, and a file that was
// not renamed stays for its owner to remove.
TEST_F(CommonStoreUnit, AdoptRenamesADownloadedFileIntoPlace) {
  struct Case {
    const char* what;
    std::function<void()> prepare;  // after the previous copy is written
    engine::fs::Fault fault;
    std::function<std::string()> error;  // empty: adopted
    bool replaced = false;
  };
  const std::vector<Case> cases{
      {"an old copy is replaced", [] {}, engine::fs::Fault::None, nullptr, true},
      {"no copy yet", [&] { fs::remove(store_.StoredPath()); }, engine::fs::Fault::None, nullptr, true},
      {"rename fails", [] {}, engine::fs::Fault::RenameFails,
       [&] { return "store: cannot replace " + store_.StoredPath() + ": " + std::strerror(EIO); }},
      {"the folder's sync after the rename fails", [] {}, engine::fs::Fault::FolderSyncFails,
       [&] { return "store: cannot sync the folder of " + store_.StoredPath() + ": " + std::strerror(EIO); }, true},
      {"a folder where the copy should be",
       [&] {
         fs::remove(store_.StoredPath());
         testsupport::WriteTextFile(store_.StoredPath() + "/inside", "kept");
       },
       engine::fs::Fault::None,
       [&] { return "store: cannot replace " + store_.StoredPath() + ": " + std::strerror(EISDIR); }},
  };
  const std::string temporary = folder_ + "/.common.tmp-1-2";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "data");
    ASSERT_EQ(store_.MakeFolder(), std::nullopt);
    testsupport::WriteTextFile(store_.StoredPath(), "previous");
    c.prepare();
    testsupport::WriteTextFile(temporary, "downloaded");
    engine::fs::SetFaultForTests(c.fault);
    auto failure = store_.Adopt(temporary);
    engine::fs::SetFaultForTests(engine::fs::Fault::None);
    if (!c.error) {
      EXPECT_EQ(failure, std::nullopt);
    } else {
      EXPECT_EQ(failure, (LaunchFailure{Stage::Store, c.error()}));
    }
    EXPECT_EQ(fs::exists(temporary), !c.replaced) << "the file is either the copy or still the download's";
    if (c.replaced) {
      EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), "downloaded");
    } else if (fs::is_regular_file(store_.StoredPath())) {
      EXPECT_EQ(testsupport::ReadTextFile(store_.StoredPath()), "previous") << "the previous copy is whole";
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

// The id of a process that has ended.
pid_t EndedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(CommonStoreUnit, RemovesOnlyTheTemporariesOfEndedWriters) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string live = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
    bool folder = false;
    bool link = false;
  };
  const std::vector<Case> cases{
      {".common.tmp-" + dead + "-17", true},
      {".common.tmp-" + dead + "-", true},
      {".common.tmp-" + live + "-5", false},  // this process still writes it
      {".common.tmp-1-5", false},             // a process that runs
      {".common.tmp-" + dead, false},         // not a name the write makes
      {".common.tmp-x" + dead + "-1", false},
      {".common.tmp--1", false},
      {".common.tmp-12345678901-1", false},
      {".common.tmp-" + dead + "-2", false, true},
      {".common.tmp-" + dead + "-3", false, false, true},
      {".prefs.json.tmp-" + dead + "-1", false},  // another file's
      {"common", false},
      {"common.tmp-" + dead + "-1", false},
  };
  fs::create_directories(folder_);
  testsupport::WriteTextFile(dir_ / "elsewhere", "target of a link");
  for (const auto& c : cases) {
    auto path = fs::path(folder_) / c.name;
    if (c.folder)
      fs::create_directories(path);
    else if (c.link)
      fs::create_symlink(dir_ / "elsewhere", path);
    else
      testsupport::WriteTextFile(path, "partial");
  }
  store_.RemoveStaleTemporaries();
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(fs::symlink_status(fs::path(folder_) / c.name)), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere"));

  fs::remove_all(dir_ / "data");
  store_.RemoveStaleTemporaries();  // no folder: nothing to do
}

// --- through the chain ------------------------------------------------------

using StoreChain = ChainFixture;

TEST_F(StoreChain, StoreFailureKeepsThePreviousCopyAndHash) {
  struct Case {
    const char* what;
    engine::fs::Fault fault;
    // Spoils the store; returns the expected error.
    std::function<std::string()> prepare;
    bool downloaded;  // the failure comes after the download, not before it
  };
  const std::vector<Case> cases{
      {"the rename over the copy fails", engine::fs::Fault::RenameFails,
       [&] { return "store: cannot replace " + StoredCopy() + ": " + std::strerror(EIO); }, true},
      {"a file where the store folder should be: nothing is asked for", engine::fs::Fault::None,
       [&] {
         fs::remove_all(StoreFolder());
         testsupport::WriteTextFile(StoreFolder(), "kept");
         std::error_code ec;
         fs::create_directories(StoreFolder(), ec);
         return "store: cannot create the folder " + StoreFolder() + ": " + ec.message();
       },
       false},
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
    std::vector<std::string> expected{"[DownloadCommonAB] " + BundleUrl("H")};
    if (c.downloaded) expected.push_back("UpdateDllAB: " + StoreFolder());
    expected.push_back(error);
    EXPECT_EQ(From("[DownloadCommonAB] " + BundleUrl("H"), expected.size()), expected);
    EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{error});
    EXPECT_EQ(log_.Entries().back().text, error) << "nothing runs after the failure";
    EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB Success"));
    EXPECT_EQ(BundleRequests().size(), c.downloaded ? 1u : 0u);
    EXPECT_EQ(snapshot(), before) << "the previous copy is whole and nothing is left behind";
    EXPECT_EQ(StoredHash(), "G2");
    EXPECT_FALSE(Launched());
  }
}

// A download into a file system with no room left: the body's file cannot
// grow, so the download fails as any other; the previous copy, its hash and
// the folder stay as they were.
TEST_F(StoreChain, DownloadIntoAFullFileSystemFailsCleanly) {
  Fresh();
  std::string bytes = ServeBundle("H", "downloaded", 512 * 1024);
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  fs::create_directories(StoreFolder());
  if (::mount("tmpfs", StoreFolder().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string folder;
    ~Unmount() { ::umount(folder.c_str()); }
  } unmount{StoreFolder()};
  const std::string previous = StorePrevious();
  Run();
  const std::string url = BundleUrl("H");
  auto warnings = log_.Lines(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], FailedLine(url));
  EXPECT_TRUE(warnings[1].starts_with("cannot write " + StoreFolder() + "/.common.tmp-")) << warnings[1];
  EXPECT_TRUE(warnings[1].ends_with(std::string(": ") + std::strerror(ENOSPC))) << warnings[1];
  ExpectThePreviousStoreKept(previous);
}

// A store whose last step, the folder's sync, fails is a failed store: the
// hash is not written, so the next start downloads again.
TEST_F(StoreChain, FolderSyncFailureIsAFailedStore) {
  FreshWithSignedBundle();
  WritePackage();
  fs::create_directories(StoreFolder());
  testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
  engine::Preferences::SetString(kKey, "G2");
  Consent();
  engine::fs::SetFaultForTests(engine::fs::Fault::FolderSyncFails);
  Run();
  engine::fs::SetFaultForTests(engine::fs::Fault::None);
  std::string error = "store: cannot sync the folder of " + StoredCopy() + ": " + std::strerror(EIO);
  EXPECT_EQ(From("[DownloadCommonAB] " + BundleUrl("H"), 3),
            (std::vector<std::string>{"[DownloadCommonAB] " + BundleUrl("H"), "UpdateDllAB: " + StoreFolder(), error}));
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{error});
  EXPECT_EQ(log_.Entries().back().text, error) << "nothing runs after the failure";
  EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB Success"));
  EXPECT_EQ(StoredHash(), "G2");
  EXPECT_FALSE(Launched());
  ExpectTheNextStartDownloadsAgain();
}

// A stored copy that the disk spoiled after it was stored: this start stops
// as game loading says, and the copy and its hash go, so the next start
// downloads anew. Code that the interpreter rejects is no damage of the copy:
// a new download would bring the same bytes, so the store stays.
TEST_F(StoreChain, StoredCopyThatNoLongerLoadsIsDownloadedAgain) {
  auto flipAfter = [](std::string& bytes, const std::string& marker, std::size_t offset) {
    auto at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos) << marker;
    bytes[at + offset] ^= 0x5a;
  };
  struct Case {
    const char* what;
    std::function<void(std::string& bytes)> spoil;
    std::function<std::string()> error;  // the error line of this start
    bool distrusted;
  };
  const std::vector<Case> cases{
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, [] { return std::string("dllAB Load failed!"); },
       true},
      {"a flipped byte in its directory", [&](std::string& b) { flipAfter(b, std::string("PK\x01\x02", 4), 10); },
       [] { return std::string("dllAB Load failed!"); }, true},
      {"an assembly that no longer decompresses",
       [&](std::string& b) { flipAfter(b, "QVGameAssembly.dll.bytes", std::strlen("QVGameAssembly.dll.bytes") + 2); },
       [&] {
         return ErrorOf([&] { engine::AssetBundle::LoadFromFile(StoredCopy())->LoadTextAssetBytes("QVGameAssembly.dll.bytes"); });
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = FreshWithSignedBundle();
    WritePackage();
    Run();
    ASSERT_EQ(StoredHash(), "H");
    c.spoil(bytes);
    testsupport::WriteTextFile(StoredCopy(), bytes);

    NewRun();
    std::string error = c.error();
    engine::AssetBundle::ResetForTests();
    serverLog_.str("");
    Run();
    std::string warning = "load: the stored copy " + StoredCopy() +
                          " does not load; it is removed with its stored hash, so the next start downloads it again";
    EXPECT_TRUE(Logged(LogLevel::Info, "LoadFromFile: " + StoredCopy()));
    EXPECT_FALSE(Logged(LogLevel::Info, "LoadFromFile: " + (BuiltIn() / "common").string())) << "no fall-back";
    EXPECT_EQ(log_.Lines(LogLevel::Error).back(), error);
    EXPECT_EQ(log_.Lines(LogLevel::Warning), std::vector<std::string>{warning});
    EXPECT_TRUE(BundleRequests().empty()) << "this start does not download";
    EXPECT_FALSE(Launched());
    EXPECT_EQ(StoredHash(), std::nullopt);
    EXPECT_FALSE(StoredCopyExists());
    ExpectTheNextStartDownloadsAgain();
  }
}

TEST_F(StoreChain, StoredAssemblyThatTheInterpreterRejectsKeepsTheStore) {
  Fresh();
  auto assets = CommonAssets("downloaded");
  assets[2].bytes = "error('refused at load')";
  testsupport::WriteBundle(ServerRoot() / "bundles" / "d" / "n.H", assets);
  std::string bytes = testsupport::ReadTextFile(ServerRoot() / "bundles" / "d" / "n.H");
  ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
  WritePackage();
  Run();
  ASSERT_EQ(StoredHash(), "H");
  EXPECT_EQ(log_.Lines(LogLevel::Error).size(), 1u);

  NewRun();
  serverLog_.str("");
  Run();
  EXPECT_EQ(log_.Lines(LogLevel::Error).size(), 1u);
  EXPECT_NE(log_.Lines(LogLevel::Error)[0].find("refused at load"), std::string::npos);
  EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  EXPECT_TRUE(BundleRequests().empty());
  EXPECT_EQ(StoredHash(), "H");
  EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), bytes);

  // A second loading in this process finds the copy still held open from
  // the stopped one: a refused open, but no sign of damage.
  log_.Clear();
  Controller()->LoadGameDLL(nullptr);
  EXPECT_EQ(log_.Lines(LogLevel::Error), std::vector<std::string>{"dllAB Load failed!"});
  EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());
  EXPECT_EQ(StoredHash(), "H");
  EXPECT_TRUE(StoredCopyExists());
}

// Temporary files of a run killed while it wrote or downloaded (the store's
// copy, the preference file) are removed at the next start, whether it
// downloads or not and whether its download holds; those of a process that
// still runs are not stale, and none is ever opened as a bundle.
TEST_F(StoreChain, StaleTemporariesAreRemovedAtTheNextStart) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string live = std::to_string(::getpid());
  struct Case {
    const char* what;
    std::function<void()> serve;  // the record and bundle of the next start
    bool launches;
  };
  const std::vector<Case> cases{
      {"no download: the packed hash is current", [&] { ServeRecord("1.2.3", 45, "d#n#G#100"); }, true},
      {"a download that is stored",
       [&] {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
       },
       true},
      {"a download that fails",
       [&] {
         std::string bytes = ServeBundle("H");
         ServeRecord("1.2.3", 45, "d#n#H#" + std::to_string(bytes.size()) + "#" + Sign("other bytes"));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.serve();
    WritePackage();
    fs::create_directories(StoreFolder());
    // A killed download: a whole bundle that no check has passed.
    const std::vector<std::string> stale{StoreFolder() + "/.common.tmp-" + dead + "-17",
                                         (dir_ / (".prefs.json.tmp-" + dead + "-3")).string()};
    testsupport::WriteBundle(stale[0], CommonAssets("never checked"));
    testsupport::WriteTextFile(stale[1], "partial");
    const std::vector<std::string> kept{StoreFolder() + "/.common.tmp-" + live + "-5",  // a writer that runs
                                        StoreFolder() + "/.other.tmp-" + dead + "-1",  // not the store's
                                        StoreFolder() + "/notes.txt"};
    for (const auto& path : kept) testsupport::WriteTextFile(path, "kept");
    NewRun();
    Run();
    EXPECT_EQ(Launched(), c.launches);
    for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_FALSE(Logged(LogLevel::Info, GameLine("never checked")));
    EXPECT_EQ(log_.Lines(LogLevel::Warning).size(), c.launches ? 0u : 2u);
    EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
  }
}

}  // namespace
}  // namespace launchtest
