/*
 * Finds, opens, replaces and removes the common bundle's copies on disk. Both paths come from one
 * file name, and the disk is asked afresh on each call, since nothing about the stored copy is
 * remembered. Write and Adopt are two ways to the same end, one from bytes in memory and one from
 * a finished file.
 */
#include "launch/CommonStore.h"

#include <filesystem>
#include <utility>

#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace launch {
namespace {

std::shared_ptr<engine::AssetBundle> OpenLogged(const std::string& path) {
  engine::Log::Info("LoadFromFile: " + path);
  return engine::AssetBundle::LoadFromFile(path);
}

// The failure of a file operation that throws IOError, as a store failure.
template <typename Operation>
std::optional<LaunchFailure> Stored(Operation operation) {
  // Only IOError becomes a value; any other exception passes through to the caller.
  try {
    operation();
  } catch (const engine::IOError& e) {
    return LaunchFailure{Stage::Store, std::string("store: ") + e.what()};
  }
  return std::nullopt;
}

}  // namespace

std::string CommonStore::FolderFor(std::string_view persistentDataPath, std::string_view identifier,
                                   std::string_view version, std::int32_t buildNo) {
  return engine::text::Format("{0}/{1}/{2}-{3}", persistentDataPath, identifier, version, buildNo);
}

CommonStore::CommonStore(std::string folder, std::string builtInFolder, std::string fileName)
    : folder_(std::move(folder)), builtInFolder_(std::move(builtInFolder)), fileName_(std::move(fileName)) {}

std::string CommonStore::StoredPath() const { return folder_ + "/" + fileName_; }
std::string CommonStore::BuiltInPath() const { return builtInFolder_ + "/" + fileName_; }

bool CommonStore::HasStoredCopy() const {
  std::error_code ec;
  // The error_code overloads keep a path that cannot be examined from throwing: it counts as no
  // stored copy, so Open turns to the built-in one.
  return std::filesystem::is_directory(folder_, ec) && std::filesystem::is_regular_file(StoredPath(), ec);
}

std::optional<LaunchFailure> CommonStore::MakeFolder() const {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec)) {
    std::filesystem::create_directories(folder_, ec);
    // ec is read only after create_directories has set it anew; what the is_directory probe left
    // there for a missing folder is no failure.
    if (ec) return LaunchFailure{Stage::Store, "store: cannot create the folder " + folder_ + ": " + ec.message()};
  }
  return std::nullopt;
}

std::optional<LaunchFailure> CommonStore::Write(std::span<const std::uint8_t> bytes) const {
  if (auto failure = MakeFolder()) return failure;
  return Stored([&] { engine::fs::WriteFileAtomic(StoredPath(), bytes); });
}

std::optional<LaunchFailure> CommonStore::Adopt(const std::string& temporaryPath) const {
  // No folder is made here, since the temporary file already lies in it. That also keeps the
  // rename within one file system, where it can replace the old copy in one step.
  return Stored([&] { engine::fs::RenameIntoPlace(temporaryPath, StoredPath()); });
}

CommonStore::Opened CommonStore::Open() const {
  if (HasStoredCopy()) return {OpenLogged(StoredPath()), StoredPath(), true};
  return {OpenBuiltIn(), BuiltInPath(), false};
}

std::shared_ptr<engine::AssetBundle> CommonStore::OpenBuiltIn() const { return OpenLogged(BuiltInPath()); }

std::optional<std::string> CommonStore::RemoveStoredCopy() const {
  std::error_code ec;
  std::filesystem::remove(StoredPath(), ec);
  // Removing a file that does not exist sets no error, so a repeated call also reports success.
  if (ec) return ec.message();
  return std::nullopt;
}

void CommonStore::RemoveStaleTemporaries() const { engine::fs::RemoveStaleTemporaries(StoredPath()); }

}  // namespace launch
