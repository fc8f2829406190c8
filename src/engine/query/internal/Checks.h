// Index and count checks shared by the containers and the query operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/base/errors.h"

namespace engine::query_internal {

// Counts and indices are int32, as game code sees them.
inline std::int32_t CountOf(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw OverflowError("element count exceeds the int32 range");
  }
  return static_cast<std::int32_t>(n);
}

// index as a position in [0, size): IndexError otherwise.
inline std::size_t CheckIndex(std::int32_t index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) >= size) {
    throw IndexError("index " + std::to_string(index) + " is outside 0.." + std::to_string(size) + " (exclusive)");
  }
  return static_cast<std::size_t>(index);
}

}  // namespace engine::query_internal
