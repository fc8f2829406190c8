// The version-hash table: for each application version and build number, the
// content hashes released for it in release order, each with a restart flag.
// Plain data owned by whoever made it (the game code); the queries only read
// it. An absent list counts as empty; an absent entry inside a list never
// matches and never asks for a restart. All text comparisons are exact, and an
// absent text equals only an absent text. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/json.h"

class BuildVersion {
 public:
  struct HashInfo {
    std::optional<std::string> hash;
    std::int32_t reStart = 0;  // 1: moving to this hash needs a restart
    std::int32_t index = 0;    // own position in its list

    static auto JsonFields() {
      return std::tuple{engine::json::Field("hash", &HashInfo::hash),
                        engine::json::Field("reStart", &HashInfo::reStart),
                        engine::json::Field("index", &HashInfo::index)};
    }
  };

  struct VersionInfo {
    std::optional<std::string> version;
    std::optional<std::string> buildNo;
    std::shared_ptr<std::vector<std::shared_ptr<HashInfo>>> hashInfos;

    // The last record in list order whose hash equals hash; null when none.
    std::shared_ptr<HashInfo> GetHashInfo(const std::optional<std::string>& hash) const;
    // Whether a record at a position after curIndex, up to and including
    // newIndex, is flagged. Throws engine::IndexError on reaching a position
    // outside the list (records before it are checked first).
    bool GetReStart(std::int32_t newIndex, std::int32_t curIndex) const;

    static auto JsonFields() {
      return std::tuple{engine::json::Field("version", &VersionInfo::version),
                        engine::json::Field("buildNo", &VersionInfo::buildNo),
                        engine::json::Field("hashInfos", &VersionInfo::hashInfos)};
    }
  };

  std::shared_ptr<std::vector<std::shared_ptr<VersionInfo>>> versionInfos;

  // The last entry in list order for the application's own version text
  // (engine::Application::version()) and buildNo; null when none.
  std::shared_ptr<VersionInfo> GetVersionInfo(const std::optional<std::string>& buildNo) const;
  bool GetReStart(const std::optional<std::string>& buildNo, const std::optional<std::string>& newHash) const;
  bool GetReStart(const std::optional<std::string>& buildNo, const std::optional<std::string>& newHash,
                  const std::optional<std::string>& curHash) const;
  bool HashExists(const std::optional<std::string>& buildNo, const std::optional<std::string>& hash) const;

  static auto JsonFields() { return std::tuple{engine::json::Field("versionInfos", &BuildVersion::versionInfos)}; }
};
