// A failure of the common-bundle pipeline as a value: the stage where it
// broke and the whole line the log shows for it. The units of the pipeline
// (version record, bundle trust, common store) return one instead of
// throwing, so a caller decides how the chain reports it. A plain record;
// any thread.
#pragma once

#include <string>

namespace launch {

enum class Stage {
  Record,    // the version record does not read
  Download,  // the transfer failed
  Verify,    // the downloaded bytes may not be trusted
  Store,     // the stored copy could not be written
  Load,      // the common bundle does not load
};

struct LaunchFailure {
  Stage stage;
  std::string text;  // the log line, whole

  bool operator==(const LaunchFailure&) const = default;
};

}  // namespace launch
