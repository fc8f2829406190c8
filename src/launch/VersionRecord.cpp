#include "launch/VersionRecord.h"

#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace launch {

std::string VersionRecord::DownloadPath() const { return bundleFolder + "/" + bundleName + "." + hash; }

std::variant<VersionRecord, LaunchFailure> ParseVersionRecord(std::string_view body) {
  auto fields = engine::text::Split(body, '#');
  if (fields.size() < 4)
    return LaunchFailure{Stage::Record, "[DownloadCommonABVersion] the version record has " +
                                            std::to_string(fields.size()) + " fields where 4 are needed: " +
                                            std::string(body)};
  VersionRecord record;
  record.bundleFolder = fields[0];
  record.bundleName = fields[1];
  record.hash = fields[2];
  try {
    record.size = engine::text::ParseInt64(fields[3]);
  } catch (const engine::Error& e) {
    return LaunchFailure{Stage::Record,
                         std::string("[DownloadCommonABVersion] bad size in the version record: ") + e.what()};
  }
  if (fields.size() >= 5) record.signature = fields[4];
  return record;
}

DownloadDecision DecideDownload(const VersionRecord& record, const std::optional<std::string>& packedHash,
                                const std::function<std::optional<std::string>()>& storedHash) {
  if (packedHash == record.hash) return DownloadDecision::PackedIsCurrent;
  if (storedHash() == record.hash) return DownloadDecision::StoredIsCurrent;
  return DownloadDecision::Download;
}

}  // namespace launch
