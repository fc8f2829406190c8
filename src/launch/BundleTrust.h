// The trust of a downloaded common bundle: it carries code that is run, so
// it is stored only when the record's signature holds over its tag, size and
// digest under the application's key, it has the record's size, and it opens
// as a bundle holding every game assembly.
//
// The body is checked where the download left it, in a file: the digest
// comes with it, so the signature costs nothing over the body, and the
// contents are read from the file's zip directory alone.
//
// Opens no bundle, logs nothing, keeps no reference to what it is given.
// Main thread only, like the bundle reader it uses. Failures come back as a
// value of stage Verify whose text begins "verify: ".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launch/LaunchFailure.h"
#include "launch/VersionRecord.h"

namespace launch {

// What a download brought: its file, written whole and fsynced.
struct DownloadedBundle {
  std::string path;
  std::uint64_t size = 0;  // the bytes in the file
  std::string sha256Hex;   // lowercase hex SHA-256 of those bytes
};

class BundleTrust {
 public:
  // publicKey: the application's bundle signing key (base64 Ed25519); absent
  // or empty, no download is trusted. assemblyNames: the text assets every
  // common bundle must hold.
  BundleTrust(std::optional<std::string> publicKey, std::vector<std::string> assemblyNames);

  // Absent unless the record's size is negative, which no bundle can match:
  // such a download is refused before it is asked for.
  static std::optional<LaunchFailure> CheckSize(const VersionRecord& record);

  // Absent when the bundle may be stored; otherwise the first reason: no key,
  // no signature in the record, a size other than the record's, a signature
  // that does not hold, a file that is no bundle, a game assembly missing.
  std::optional<LaunchFailure> Check(const VersionRecord& record, const DownloadedBundle& bundle) const;

 private:
  std::optional<LaunchFailure> CheckSignature(const VersionRecord& record, const DownloadedBundle& bundle) const;
  std::optional<LaunchFailure> CheckContents(const DownloadedBundle& bundle) const;

  std::optional<std::string> publicKey_;
  std::vector<std::string> assemblyNames_;
};

}  // namespace launch
