// The version-mapping lookup: the version and build number that the server's
// mapping text names for the running build, read as the first step of the
// check chain needs it.
//
// key is "<own version text>_<build number>". The body splits at every LF
// into lines, a line at every "=" into fields and a value at every "_" into
// parts, keeping empty pieces and trimming nothing; a line counts when its
// field 0 equals key exactly. The first such line whose value is not key
// itself names the pair: part 0 the version (unchecked here), part 1 a
// 32-bit build number (blanks and one sign allowed). So a CR before the LF
// ends up trailing the build number and is read as a blank.
//
// Pure; any thread. Failures come back as a value (see MappingLookup).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launch {

struct BuildPair {
  std::string version;
  std::int32_t buildNo = 0;

  bool operator==(const BuildPair&) const = default;
};

struct MappingLookup {
  // The pair to adopt; absent when no line names one.
  std::optional<BuildPair> adopt;
  // The error line when the first counting line does not read (no "=", no
  // "_", a build number that is no 32-bit integer); later lines are not read.
  std::optional<std::string> failure;
};

MappingLookup LookUpVersionMapping(std::string_view body, std::string_view key);

}  // namespace launch
