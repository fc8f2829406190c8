// The content-bundle map: the table of the game's content bundles, stored as
// the data asset "AssetBundleMap.asset" and queried by the game code.
//
// For each bundle it holds the name, the direct dependencies, the built-in
// flag, the path and the last recorded hash. Names are compared exactly
// (byte for byte, case-sensitive); two absent names are equal to each other.
// Only Refresh's sort and LoadABMap's lower-case checks follow the current
// culture (engine/base/text.h).
//
// Ownership: the map owns its records; GetDependency hands out the record's
// own list, so a change made through it changes the map. GetDependencyAll
// returns a new list and changes nothing.
// Thread: main thread only; no locking.
// Failure: unknown names make lookups return absent/false and change nothing;
// Refresh and LoadABMap throw (see each) and keep what the map held as stated.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/base/json.h"

namespace Utilities {

class AssetBundleMap : public engine::DataAsset {
 public:
  static constexpr std::string_view kAssetType = "AssetBundleMap";

  class AssetBundleData {
   public:
    std::optional<std::string> name;
    // Direct dependencies in the order added; null when the bundle has none.
    std::shared_ptr<std::vector<std::string>> dependency;
    bool builtIn = false;
    std::optional<std::string> path;
    // Null until SetABHash records one.
    std::optional<std::string> hash;

    AssetBundleData() = default;  // for the stored form
    AssetBundleData(std::optional<std::string> name, bool builtIn, std::optional<std::string> path);

    // Creates the list when absent; appends abName unless already held.
    void AddDependendcy(const std::string& abName);

    static auto JsonFields() {
      return std::tuple{engine::json::Field("name", &AssetBundleData::name),
                        engine::json::Field("dependency", &AssetBundleData::dependency),
                        engine::json::Field("builtIn", &AssetBundleData::builtIn),
                        engine::json::Field("path", &AssetBundleData::path),
                        engine::json::Field("hash", &AssetBundleData::hash)};
    }
  };

  // The bundles in list order. Entries are never null: LoadABMap and the
  // stored form create none; a null put here by hand is skipped by the
  // lookups and rejected by Refresh.
  std::vector<std::shared_ptr<AssetBundleData>> assetBundleData;

  AssetBundleMap() = default;

  // Path of the first entry named abName; absent when unknown.
  std::optional<std::string> GetPath(const std::optional<std::string>& abName) const;

  // The entry's own dependency list (not a copy); null when the entry has
  // none or the bundle is unknown.
  std::shared_ptr<std::vector<std::string>> GetDependency(const std::optional<std::string>& abName) const;

  // Every name reachable from _abName along paths that avoid the names of
  // the exclusion list `dependency` (may be null): direct dependencies first
  // in stored order, then each one's own closure in turn. A name that no
  // entry bears is kept in the result and logged at error level as
  // "<name> AssetBundle은 존재하지 않습니다.". Changes no list.
  std::vector<std::string> GetDependencyAll(const std::optional<std::string>& _abName,
                                            const std::shared_ptr<const std::vector<std::string>>& dependency) const;

  // Records hash on the first entry named abName; does nothing when unknown.
  void SetABHash(const std::optional<std::string>& abName, const std::optional<std::string>& hash);

  // Whether the entry named abName has recorded exactly hash; false when
  // either argument is absent or the bundle is unknown.
  bool ABExists(const std::optional<std::string>& abName, const std::optional<std::string>& hash) const;

  // Duplicate check, then sort (built-in first, then names by the current
  // culture's collation; not stable) and the log line
  // "## Sort ABMap Complete!!". Duplicate names throw engine::Error whose
  // message holds "\n<name>가 <n>개 존재합니다." per duplicated name, and
  // leave the list unsorted. An empty map returns at once.
  void Refresh();

  // Replaces the content with Application::dataPath() +
  // "/Resources/Editor/abMap.csv", then calls Refresh. A failed read throws
  // engine::IOError and keeps the earlier content; a bad line throws
  // engine::FormatError (name or dependency not in lower case) or
  // engine::IndexError (fewer than four columns), leaving the records of the
  // lines before it in file order, unsorted.
  void LoadABMap();

  static auto JsonFields() {
    return std::tuple{engine::json::Field("assetBundleData", &AssetBundleMap::assetBundleData)};
  }

 private:
  AssetBundleData* GetData(const std::optional<std::string>& abName) const;
};

}  // namespace Utilities
