// The version mapping and the version record as the launch sequence reads
// them: the mapping looked up for the seeds' build and for the key the
// input's first line names (so every input has a line that counts), a pair
// found adopted as the launch adopts it; the record parsed, and the download
// decided with the record's own hash packed, stored, or nowhere. A broken
// promise of either unit aborts. The signature field has a target of its own.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/errors.h"
#include "identity/Build.h"
#include "launch/VersionMapping.h"
#include "launch/VersionRecord.h"

namespace {

void LookUp(std::string_view body, std::string_view key) {
  auto lookup = launch::LookUpVersionMapping(body, key);
  if (lookup.adopt && lookup.failure) std::abort();  // one or the other
  if (!lookup.adopt) return;
  try {
    Build::ReloadBuildInfo(lookup.adopt->version, lookup.adopt->buildNo);
  } catch (const engine::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);

  LookUp(body, "1.2.3_45");
  LookUp(body, body.substr(0, body.find_first_of("=\n")));

  auto parsed = launch::ParseVersionRecord(body);
  if (auto* record = std::get_if<launch::VersionRecord>(&parsed)) {
    using launch::DownloadDecision;
    auto none = [] { return std::optional<std::string>(); };
    auto same = [&] { return std::optional<std::string>(record->hash); };
    if (launch::DecideDownload(*record, record->hash, none) != DownloadDecision::PackedIsCurrent) std::abort();
    if (launch::DecideDownload(*record, std::nullopt, same) != DownloadDecision::StoredIsCurrent) std::abort();
    if (launch::DecideDownload(*record, std::nullopt, none) != DownloadDecision::Download) std::abort();
    (void)record->DownloadPath();
  }
  return 0;
}
