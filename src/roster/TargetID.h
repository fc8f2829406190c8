// The badge target identifier of the game's UI: an id text and the kind of
// target its prefix names ("c#" a container, "a#" an alert, anything else
// none). A value type: the zero value has kind Cont and no id.
//
// Construction from an absent text throws engine::NullReferenceError and
// yields no value. The prefix tests follow the current culture's collation
// (culture-aware and case-sensitive), so they run on the main thread, where
// the culture is set; the value itself may be copied anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace UI::Badge {

// `NULL` is a macro of every C++ library, so that value is spelled NULL_.
enum class BadgeType : std::int32_t {
  Cont = 0,
  Alert = 1,
  NULL_ = 2,
};

struct TargetID {
  UI::Badge::BadgeType BadgeType = UI::Badge::BadgeType::Cont;
  std::optional<std::string> id;

  TargetID() = default;
  explicit TargetID(const std::optional<std::string>& targetID);

  // The id unchanged; absent for the zero value.
  std::optional<std::string> ToString() const { return id; }

  // Both fields, the ids compared ordinally.
  bool operator==(const TargetID&) const = default;
};

}  // namespace UI::Badge

template <>
struct std::hash<UI::Badge::TargetID> {
  std::size_t operator()(const UI::Badge::TargetID& value) const noexcept {
    std::size_t h = std::hash<std::int32_t>()(static_cast<std::int32_t>(value.BadgeType));
    return h * 31 + std::hash<std::optional<std::string>>()(value.id);
  }
};
