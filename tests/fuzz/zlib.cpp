// The zlib helper the game code calls on data it was given.
#include <cstdint>
#include <span>

#include "content/ZlibUtil.h"
#include "engine/base/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    K408::Util::ZlibUtil::Decompress(std::span(data, size));
  } catch (const engine::FormatError&) {
  }
  return 0;
}
