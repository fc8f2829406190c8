// The name table of an enumeration, for parsing a value from its name.
//
// An enumeration takes part by specialising EnumNames<E> with a static
// constexpr array `table` of EnumName<E> (next to E's definition).
// ParseEnumName matches names exactly (ordinal, case-sensitive): no
// numbers, no white space, no combined names. Stateless; any thread.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace engine {

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E>
struct EnumNames;  // specialise per enumeration

template <class E>
  requires(std::is_enum_v<E>)
std::optional<E> ParseEnumName(std::string_view name) {
  for (const EnumName<E>& entry : EnumNames<E>::table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

}  // namespace engine
