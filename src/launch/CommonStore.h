// The common bundle's places on disk: the store folder of one application
// version and build number with the stored copy in it, and the built-in copy
// in the package.
//
// The store is keyed by the application's own version text and build number,
// so each installed build has a folder of its own; nothing here touches
// another build's folder. A stored copy is replaced whole or not at all.
// Only the removals below delete anything: a copy that no longer loads and
// the temporary files of ended writers.
//
// Returned bundles belong to the caller. Main thread only. MakeFolder, Write
// and Adopt return their failure as a value (stage Store, text "store: ..."); Open gives a null
// bundle when the copy does not open; the removals report or ignore their
// errors as each says, and never throw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/bundle/AssetBundle.h"
#include "launch/LaunchFailure.h"

namespace launch {

class CommonStore {
 public:
  // "<persistentDataPath>/<identifier>/<version>-<buildNo>".
  static std::string FolderFor(std::string_view persistentDataPath, std::string_view identifier,
                               std::string_view version, std::int32_t buildNo);

  // folder: the store folder; builtInFolder: the package's folder of built-in
  // bundles; fileName: the bundle's file name in both.
  CommonStore(std::string folder, std::string builtInFolder, std::string fileName);

  const std::string& folder() const { return folder_; }
  const std::string& builtInFolder() const { return builtInFolder_; }
  std::string StoredPath() const;
  std::string BuiltInPath() const;

  // True when the folder exists and holds the stored copy as a regular file.
  bool HasStoredCopy() const;

  // Creates the folder with its parents when missing.
  std::optional<LaunchFailure> MakeFolder() const;

  // Makes bytes the stored copy: creates the folder with its parents when
  // missing, then replaces the file atomically. On failure the previous copy
  // is left whole, except when only the last step, the folder's sync, fails:
  // the new copy is in place then, but not known to last.
  std::optional<LaunchFailure> Write(std::span<const std::uint8_t> bytes) const;

  // Makes a file already written and fsynced in the folder (a download's
  // temporary file) the stored copy: renames it over the copy, then syncs
  // the folder. Failures are those of Write's last two steps; after a failed
  // rename the file is still at temporaryPath, for its owner to remove.
  std::optional<LaunchFailure> Adopt(const std::string& temporaryPath) const;

  struct Opened {
    std::shared_ptr<engine::AssetBundle> bundle;  // null when it did not open
    std::string path;                             // the copy that was opened or tried
    bool stored = false;                          // the stored copy, not the built-in one
  };
  // The stored copy whenever it exists (one that does not open is not
  // replaced by the built-in copy), else the built-in copy; logs
  // "LoadFromFile: <path>" just before the open.
  Opened Open() const;
  std::shared_ptr<engine::AssetBundle> OpenBuiltIn() const;

  // Removes the stored copy; the reason when it could not be removed.
  std::optional<std::string> RemoveStoredCopy() const;

  // Removes what killed runs left in the folder while they stored a copy
  // (engine::fs::RemoveStaleTemporaries); a store of a running process stays.
  void RemoveStaleTemporaries() const;

 private:
  std::string folder_;
  std::string builtInFolder_;
  std::string fileName_;
};

}  // namespace launch
