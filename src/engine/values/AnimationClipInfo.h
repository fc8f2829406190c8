// AnimationClipInfo: which clip an animation state plays and with what
// weight. Equality over both fields; std::hash agrees. Plain value; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/query/Defaults.h"

namespace engine {

struct AnimationClipInfo {
  std::string clipName;
  float weight = 0.0f;

  friend bool operator==(const AnimationClipInfo& a, const AnimationClipInfo& b) {
    return a.clipName == b.clipName && a.weight == b.weight;
  }
};

}  // namespace engine

template <>
struct std::hash<engine::AnimationClipInfo> {
  std::size_t operator()(const engine::AnimationClipInfo& c) const noexcept {
    return engine::HashCombine(std::hash<std::string>{}(c.clipName), engine::DefaultHash<float>{}(c.weight));
  }
};
