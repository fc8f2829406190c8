// The game's attack-hit record: which attack of how many hit. A plain value
// type with public fields; equality and hash over both fields, as for every
// value type. Any thread.
#pragma once

#include <cstdint>
#include <functional>

namespace Battle::Unit {

struct AttenuationAttackHitInfo {
  std::int32_t AttackIndex = 0;
  std::int32_t AttackCount = 0;

  bool operator==(const AttenuationAttackHitInfo&) const = default;
};

}  // namespace Battle::Unit

template <>
struct std::hash<Battle::Unit::AttenuationAttackHitInfo> {
  std::size_t operator()(const Battle::Unit::AttenuationAttackHitInfo& value) const noexcept {
    return std::hash<std::int64_t>()((static_cast<std::int64_t>(value.AttackIndex) << 32) ^
                                     static_cast<std::uint32_t>(value.AttackCount));
  }
};
