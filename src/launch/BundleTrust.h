// The trust of a downloaded common bundle: it carries code that is run, so
// it is stored only when the record's signature holds over it under the
// application's key, it opens as a bundle and it holds every game assembly.
//
// How the body is held (today: in memory) is known only to DownloadedBundle
// and the two checks in BundleTrust.cpp, so a body kept in a file changes
// nothing for the callers.
//
// Opens nothing, logs nothing, keeps no reference to what it is given. Main
// thread only, like the bundle reader it uses. Failures come back as a value
// of stage Verify whose text begins "verify: ".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launch/LaunchFailure.h"
#include "launch/VersionRecord.h"

namespace launch {

// What a download brought.
struct DownloadedBundle {
  std::span<const std::uint8_t> bytes;  // the whole body
};

class BundleTrust {
 public:
  // publicKey: the application's bundle signing key (base64 Ed25519); absent
  // or empty, no download is trusted. assemblyNames: the text assets every
  // common bundle must hold.
  BundleTrust(std::optional<std::string> publicKey, std::vector<std::string> assemblyNames);

  // Absent when the bundle may be stored; otherwise the first reason: no key,
  // no signature in the record, a signature that does not hold, bytes that
  // are no bundle, a game assembly missing.
  std::optional<LaunchFailure> Check(const VersionRecord& record, const DownloadedBundle& bundle) const;

 private:
  std::optional<LaunchFailure> CheckSignature(const VersionRecord& record, const DownloadedBundle& bundle) const;
  std::optional<LaunchFailure> CheckContents(const DownloadedBundle& bundle) const;

  std::optional<std::string> publicKey_;
  std::vector<std::string> assemblyNames_;
};

}  // namespace launch
