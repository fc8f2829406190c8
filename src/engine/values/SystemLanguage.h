// SystemLanguage: the engine's enumeration of the device's system language
// (underlying int32), with its name table for parsing by name.
#pragma once

#include <cstdint>

#include "engine/query/EnumNames.h"

namespace engine {

enum class SystemLanguage : std::int32_t {
  Unknown = 0,
  English = 1,
  ChineseSimplified = 2,
  ChineseTraditional = 3,
  Japanese = 4,
  Korean = 5,
  French = 6,
  German = 7,
  Spanish = 8,
  Russian = 9,
};

template <>
struct EnumNames<SystemLanguage> {
  static constexpr EnumName<SystemLanguage> table[] = {
      {"Unknown", SystemLanguage::Unknown},
      {"English", SystemLanguage::English},
      {"ChineseSimplified", SystemLanguage::ChineseSimplified},
      {"ChineseTraditional", SystemLanguage::ChineseTraditional},
      {"Japanese", SystemLanguage::Japanese},
      {"Korean", SystemLanguage::Korean},
      {"French", SystemLanguage::French},
      {"German", SystemLanguage::German},
      {"Spanish", SystemLanguage::Spanish},
      {"Russian", SystemLanguage::Russian},
  };
};

}  // namespace engine
