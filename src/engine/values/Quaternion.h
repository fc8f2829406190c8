// Quaternion: the engine's rotation quaternion value (x, y, z, w as float32).
// Equality is exact per component, so that std::hash agrees with it.
// Plain value; any thread.
#pragma once

#include <cstddef>
#include <functional>

#include "engine/query/Defaults.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  // The rotation that turns nothing.
  static constexpr Quaternion Identity() noexcept { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  friend bool operator==(const Quaternion& a, const Quaternion& b) noexcept {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
};

}  // namespace engine

template <>
struct std::hash<engine::Quaternion> {
  std::size_t operator()(const engine::Quaternion& q) const noexcept {
    const engine::DefaultHash<float> h;
    return engine::HashCombine(engine::HashCombine(engine::HashCombine(h(q.x), h(q.y)), h(q.z)), h(q.w));
  }
};
