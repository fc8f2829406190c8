// The check chain run against the data server on 127.0.0.1: a fresh start
// serving a signed bundle, a run until the game launched or the chain
// stopped, and readers for the log, the store and the server's requests.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "LaunchFixture.h"
#include "launch/LaunchFailure.h"
#include "launch/VersionRecord.h"

namespace launch {

// Readable values in test failures.
inline void PrintTo(const LaunchFailure& f, std::ostream* os) {
  *os << "{stage " << static_cast<int>(f.stage) << ", \"" << f.text << "\"}";
}
inline void PrintTo(const VersionRecord& r, std::ostream* os) {
  *os << "{" << r.bundleFolder << "#" << r.bundleName << "#" << r.hash << "#" << r.size << "#"
      << r.signature.value_or("(none)") << "}";
}

}  // namespace launch

namespace launchtest {

inline const std::string kKey = "1.2.3-45-release-CommonVersion";

class ChainFixture : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    StartServer();
    ServeMapping("1.0.0_1=1.0.1_2\n");  // no line for this build
  }

  // A new run with nothing stored: no store folder, no preferences.
  void Fresh() {
    fs::remove_all(DataDir());
    fs::remove(dir_ / "prefs.json");
    NewRun();
    serverLog_.str("");
  }

  // A fresh start whose server holds the bundle H and a signed record of it;
  // returns the bundle's bytes.
  std::string FreshWithSignedBundle() {
    Fresh();
    std::string bytes = ServeBundle("H");
    ServeRecord("1.2.3", 45, SignedRecord("H", bytes));
    return bytes;
  }

  // Boots with consent and runs until the game has launched or the chain
  // has visibly stopped: stop() holds (by default: an error or a warning),
  // then a few quiet frames.
  void Run(std::function<bool()> stop = {}) {
    if (!stop) stop = [&] { return !log_.Lines(LogLevel::Error).empty() || !log_.Lines(LogLevel::Warning).empty(); };
    Consent();
    Boot();
    RunUntil([&] { return Launched() || stop(); });
    Frames(10);
  }
  // A new start against the same server downloads H again, stores it and
  // launches the game with it.
  void ExpectTheNextStartDownloadsAgain() {
    NewRun();
    serverLog_.str("");
    Run();
    EXPECT_EQ(BundleRequests().size(), 1u) << "the next start downloads anew";
    EXPECT_EQ(StoredHash(), "H");
    EXPECT_TRUE(Logged(LogLevel::Info, GameLine("downloaded")));
  }
  bool Launched() const {
    for (const auto& line : InfoLines())
      if (line.starts_with("game: ")) return true;
    return false;
  }
  std::string GameLine(const std::string& tag, const std::string& fullVer = "v1.2.3r45") const {
    return "game: " + fullVer + " map=3 tag=" + tag;
  }

  // The texts of the `count` entries from the first one equal to `first`.
  std::vector<std::string> From(const std::string& first, std::size_t count) const {
    int from = IndexOf(first);
    if (from < 0) return {};
    auto texts = log_.Texts();
    auto begin = texts.begin() + from;
    auto end = texts.end() - begin > static_cast<std::ptrdiff_t>(count) ? begin + static_cast<std::ptrdiff_t>(count) : texts.end();
    return {begin, end};
  }
  std::string RecordLine() const { return "[DownloadCommonABVersion] " + RecordUrl("1.2.3", 45); }
  // What game loading logs for a common bundle at path.
  static std::vector<std::string> Loading(const std::string& path) {
    std::vector<std::string> lines{"LoadFromFile: " + path};
    lines.insert(lines.end(), kAssemblyNames.begin(), kAssemblyNames.end());
    return lines;
  }
  // The whole log of a download of url stored into the store folder.
  std::vector<std::string> DownloadAndStore(const std::string& url) const {
    std::vector<std::string> lines{RecordLine(), "[DownloadCommonAB] " + url, "UpdateDllAB: " + StoreFolder(),
                                   "UpdateDllAB Success"};
    auto loading = Loading(StoredCopy());
    lines.insert(lines.end(), loading.begin(), loading.end());
    return lines;
  }
  std::vector<std::string> BundleRequests() const {
    std::vector<std::string> out;
    for (const auto& line : ServerRequests())
      if (line.find(" /bundles/") != std::string::npos) out.push_back(line);
    return out;
  }

  std::string StoredCopy() const { return StoreFolder() + "/common"; }
  bool StoredCopyExists() const { return fs::exists(StoredCopy()); }
  std::optional<std::string> StoredHash(const std::string& key = kKey) const {
    if (!engine::Preferences::HasKey(key)) return std::nullopt;
    return engine::Preferences::GetString(key);
  }
  // Everything in the store folder, by name (a temporary file left behind
  // would show here).
  std::vector<std::string> StoreEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(StoreFolder(), ec)) return names;
    for (const auto& entry : fs::directory_iterator(StoreFolder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A copy stored by an earlier download, with its hash G2; returns its bytes.
  std::string StorePrevious() {
    fs::create_directories(StoreFolder());
    testsupport::WriteBundle(StoredCopy(), CommonAssets("previous"));
    engine::Preferences::SetString(kKey, "G2");
    return testsupport::ReadTextFile(StoredCopy());
  }
  // After a failed download: the copy of StorePrevious() with no temporary
  // file beside it, its hash, and nothing stored or launched.
  void ExpectThePreviousStoreKept(const std::string& previous) const {
    EXPECT_TRUE(log_.Lines(LogLevel::Error).empty());
    EXPECT_FALSE(Logged(LogLevel::Info, "UpdateDllAB: " + StoreFolder()));
    EXPECT_EQ(testsupport::ReadTextFile(StoredCopy()), previous);
    EXPECT_EQ(StoreEntries(), std::vector<std::string>{"common"});
    EXPECT_EQ(StoredHash(), "G2");
    EXPECT_FALSE(Launched());
  }
  // Why signature does not hold for bytes under the tag H.
  std::string WhyNot(const std::string& bytes, const std::string& signature) const {
    return testsupport::BundleSignatureWhyNot(bytes, "H", signature, keys_.publicKey);
  }
  std::string FailedLine(const std::string& url) const { return "Common ABDownload: Failed! from URL=" + url; }
};

}  // namespace launchtest
