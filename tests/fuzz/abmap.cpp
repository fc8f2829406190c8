// abMap.csv as LoadABMap reads it from the package, then the closure of
// every name. A loaded table holds only valid UTF-8.
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "content/AssetBundleMap.h"
#include "engine/app/Application.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"

namespace {

// U8_NEXT moves i past at least one byte and sets c negative on an ill-formed sequence, so the
// loop ends for any input. The abort is what the fuzzer reports as a finding.
void RequireUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::int64_t i = 0, n = static_cast<std::int64_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Done once, as the fuzzer calls this function many times in one process.
  static const bool ready = [] {
    engine::text::SetCurrentCulture("en_US");
    engine::AppFacts facts;
    facts.dataPath = fuzzsupport::ScratchFolder().string();
    engine::Application::SetFacts(facts);
    return true;
  }();
  (void)ready;
  fuzzsupport::WriteInput(fuzzsupport::ScratchFolder() / "Resources" / "Editor" / "abMap.csv", data, size);
  Utilities::AssetBundleMap map;
  try {
    map.LoadABMap();
  } catch (const engine::Error&) {
    // Rejecting the input is a valid outcome; an exception of another type escapes and counts as a
    // finding.
    return 0;
  }
  for (const auto& entry : map.assetBundleData) {
    RequireUtf8(entry->name.value_or(""));
    RequireUtf8(entry->path.value_or(""));
    if (entry->dependency)
      for (const auto& d : *entry->dependency) RequireUtf8(d);
    // The result is dropped: what matters is that the walk ends, even when the input makes names
    // depend on each other in a circle.
    map.GetDependencyAll(entry->name, nullptr);
  }
  return 0;
}
