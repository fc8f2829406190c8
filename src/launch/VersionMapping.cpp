#include "launch/VersionMapping.h"

#include <utility>

#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace launch {
namespace {

MappingLookup Failure(std::string text) { return {std::nullopt, std::move(text)}; }

}  // namespace

MappingLookup LookUpVersionMapping(std::string_view body, std::string_view key) {
  const std::string keyText(key);
  for (const auto& line : engine::text::Split(body, '\n')) {
    auto fields = engine::text::Split(line, '=');
    if (fields[0] != key) continue;
    if (fields.size() < 2) return Failure("[VersionMapping] the line for " + keyText + " has no \"=\"");
    if (fields[1] == key) continue;  // maps the build to itself
    auto parts = engine::text::Split(fields[1], '_');
    if (parts.size() < 2)
      return Failure("[VersionMapping] the target of " + keyText + " has no \"_\": " + fields[1]);
    try {
      return {BuildPair{parts[0], engine::text::ParseInt32(parts[1])}, std::nullopt};
    } catch (const engine::Error& e) {
      return Failure(e.what());
    }
  }
  return {};
}

}  // namespace launch
