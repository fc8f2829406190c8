/*
 * Answers whether a content hash is known for the running application and whether moving to it
 * needs a restart. Every public query first picks the entry by application version and build
 * number, then searches that entry's hashes, and treats a missing entry or hash as "no".
 */
#include "identity/BuildVersion.h"

#include "engine/app/Application.h"
#include "engine/base/errors.h"

std::shared_ptr<BuildVersion::HashInfo> BuildVersion::VersionInfo::GetHashInfo(
    const std::optional<std::string>& hash) const {
  if (!hashInfos) return nullptr;
  // Testing before decrementing lets an unsigned index reach 0: three records are visited as 2, 1,
  // 0, and an empty list ends at once. Going backwards makes the later of two equal hashes win.
  for (auto i = hashInfos->size(); i-- > 0;) {
    const auto& record = (*hashInfos)[i];
    if (record && record->hash == hash) return record;
  }
  return nullptr;
}

bool BuildVersion::VersionInfo::GetReStart(std::int32_t newIndex, std::int32_t curIndex) const {
  if (!hashInfos) return false;
  // 64-bit positions: curIndex + 1 must not overflow.
  const auto size = static_cast<std::int64_t>(hashInfos->size());
  // With curIndex 1 and newIndex 3, positions 2 and 3 are checked. A move to the same or an
  // earlier position runs no step and gives false.
  for (std::int64_t i = static_cast<std::int64_t>(curIndex) + 1; i <= newIndex; ++i) {
    if (i < 0 || i >= size)
      throw engine::IndexError("hash position " + std::to_string(i) + " is outside the list of " +
                               std::to_string(size) + " hashes");
    const auto& record = (*hashInfos)[static_cast<std::size_t>(i)];
    if (record && record->reStart == 1) return true;
  }
  return false;
}

std::shared_ptr<BuildVersion::VersionInfo> BuildVersion::GetVersionInfo(
    const std::optional<std::string>& buildNo) const {
  if (!versionInfos) return nullptr;
  const std::string& appVersion = engine::Application::version();
  for (auto i = versionInfos->size(); i-- > 0;) {
    const auto& entry = (*versionInfos)[i];
    if (entry && entry->version == appVersion && entry->buildNo == buildNo) return entry;
  }
  return nullptr;
}

bool BuildVersion::GetReStart(const std::optional<std::string>& buildNo,
                              const std::optional<std::string>& newHash) const {
  auto entry = GetVersionInfo(buildNo);
  if (!entry) return false;
  auto next = entry->GetHashInfo(newHash);
  if (!next) return false;
  return next->reStart == 1;
}

bool BuildVersion::GetReStart(const std::optional<std::string>& buildNo, const std::optional<std::string>& newHash,
                              const std::optional<std::string>& curHash) const {
  auto entry = GetVersionInfo(buildNo);
  if (!entry) return false;
  auto next = entry->GetHashInfo(newHash);
  if (!next) return false;
  auto current = entry->GetHashInfo(curHash);
  // The walk takes the index fields as list positions, so the data must number its records from 0
  // in list order. Flags of skipped releases count too. Without a known current hash only the
  // target's own flag decides.
  if (current) return entry->GetReStart(next->index, current->index);
  return next->reStart == 1;
}

bool BuildVersion::HashExists(const std::optional<std::string>& buildNo, const std::optional<std::string>& hash) const {
  auto entry = GetVersionInfo(buildNo);
  if (!entry) return false;
  return entry->GetHashInfo(hash) != nullptr;
}
