// The common bundle's version record and the download decision made from it.
//
// The record is the server's answer "<bundleFolder>#<bundleName>#<hash>#<size>
// [#<signature>[#...]]": split at every "#", empty fields kept, nothing
// trimmed but around the size, which is a signed 64-bit decimal integer
// (blanks and one sign allowed, so a line break after it is fine). Fields
// after the fifth are ignored.
//
// Hashes are opaque version tags compared as exact texts; an absent hash
// equals no record hash.
//
// Pure; any thread. ParseVersionRecord returns its failure as a value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "launch/LaunchFailure.h"

namespace launch {

struct VersionRecord {
  std::string bundleFolder;
  std::string bundleName;
  std::string hash;
  std::int64_t size = 0;
  // The fifth field as it stands (it may end in a line break); absent when
  // the record has four fields.
  std::optional<std::string> signature;

  // What the download URL's {0} stands for: "<bundleFolder>/<bundleName>.<hash>".
  std::string DownloadPath() const;

  bool operator==(const VersionRecord&) const = default;
};

// The record, or a failure of stage Record with the chain's error line (fewer
// than four fields, a size that is no 64-bit integer).
std::variant<VersionRecord, LaunchFailure> ParseVersionRecord(std::string_view body);

enum class DownloadDecision {
  PackedIsCurrent,  // the package's built-in bundle has the record's hash
  StoredIsCurrent,  // the copy stored for this build has it
  Download,
};

// packedHash: the hash of the package's CommonVersionInfo. storedHash gives
// the hash stored for the running build (absent when none is); it is asked
// only when the packed hash does not decide, since forming its key reads
// guarded build facts that log.
DownloadDecision DecideDownload(const VersionRecord& record, const std::optional<std::string>& packedHash,
                                const std::function<std::optional<std::string>()>& storedHash);

}  // namespace launch
