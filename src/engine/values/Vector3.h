// Vector3: the engine's 3D vector value (x, y, z as float32).
// Equality is exact per component (no tolerance), so that std::hash agrees
// with it. Plain value; any thread.
#pragma once

#include <cstddef>
#include <functional>

#include "engine/query/Defaults.h"

namespace engine {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend Vector3 operator+(const Vector3& a, const Vector3& b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(const Vector3& a, const Vector3& b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(const Vector3& a, float k) noexcept { return {a.x * k, a.y * k, a.z * k}; }
  friend Vector3 operator*(float k, const Vector3& a) noexcept { return a * k; }
  friend bool operator==(const Vector3& a, const Vector3& b) noexcept {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
};

}  // namespace engine

template <>
struct std::hash<engine::Vector3> {
  std::size_t operator()(const engine::Vector3& v) const noexcept {
    const engine::DefaultHash<float> h;
    return engine::HashCombine(engine::HashCombine(h(v.x), h(v.y)), h(v.z));
  }
};
