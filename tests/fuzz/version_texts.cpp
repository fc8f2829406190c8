// The version mapping and the version record as the launch sequence reads
// them. Both parsers still live inside StartController's download routines,
// so this target drives the pieces they are made of, in their order: the
// mapping's lines split at '=' and '_', the build number parse and the
// version re-target (Build::ReloadBuildInfo); the record's fields split at
// '#' and its size parse. The signature field has a target of its own.
#include <cstdint>
#include <string>

#include "engine/base/errors.h"
#include "engine/base/text.h"
#include "identity/Build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);

  for (const auto& line : engine::text::Split(body, '\n')) {
    auto fields = engine::text::Split(line, '=');
    if (fields.size() < 2) continue;
    auto parts = engine::text::Split(fields[1], '_');
    if (parts.size() < 2) continue;
    try {
      Build::ReloadBuildInfo(parts[0], engine::text::ParseInt32(parts[1]));
    } catch (const engine::Error&) {
    }
  }

  auto record = engine::text::Split(body, '#');
  if (record.size() >= 4) {
    try {
      engine::text::ParseInt64(record[3]);
    } catch (const engine::Error&) {
    }
  }
  return 0;
}
