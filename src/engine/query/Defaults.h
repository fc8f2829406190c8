// The default equality, hash and order of each element kind, which the
// containers and the query operations use wherever no comparer is given.
//
// Equality: == of the type, except that floating-point NaN equals NaN (so a
// hash set or distinct over floats keeps one NaN) and +0 equals -0. Hashing
// agrees with that equality. Order: DefaultOrder<T>{}(a, b) is <0, 0 or >0;
// floating-point NaN sorts before every number, enumerations by their number,
// texts byte by byte (ordinal). A type without a default order has no
// DefaultOrder specialisation; HasDefaultOrder tells. Stateless; any thread.
#pragma once

#include <cmath>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

inline std::size_t HashCombine(std::size_t seed, std::size_t value) noexcept {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

template <class T>
struct DefaultEqual {
  bool operator()(const T& a, const T& b) const { return a == b; }
};

template <std::floating_point T>
struct DefaultEqual<T> {
  bool operator()(T a, T b) const noexcept { return a == b || (std::isnan(a) && std::isnan(b)); }
};

template <class T>
struct DefaultHash {
  std::size_t operator()(const T& value) const { return std::hash<T>{}(value); }
};

template <std::floating_point T>
struct DefaultHash<T> {
  std::size_t operator()(T value) const noexcept {
    if (std::isnan(value)) value = std::numeric_limits<T>::quiet_NaN();
    if (value == T(0)) value = T(0);  // -0 hashes as +0
    return std::hash<T>{}(value);
  }
};

template <class... Ts>
struct DefaultEqual<std::tuple<Ts...>> {
  bool operator()(const std::tuple<Ts...>& a, const std::tuple<Ts...>& b) const {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (DefaultEqual<Ts>{}(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::index_sequence_for<Ts...>{});
  }
};

template <class... Ts>
struct DefaultHash<std::tuple<Ts...>> {
  std::size_t operator()(const std::tuple<Ts...>& t) const {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::size_t seed = sizeof...(Ts);
      ((seed = HashCombine(seed, DefaultHash<Ts>{}(std::get<I>(t)))), ...);
      return seed;
    }(std::index_sequence_for<Ts...>{});
  }
};

// No definition: a type has a default order only through a specialisation.
template <class T>
struct DefaultOrder;

template <class T>
  requires(std::is_integral_v<T>)
struct DefaultOrder<T> {
  int operator()(T a, T b) const noexcept { return a < b ? -1 : (b < a ? 1 : 0); }
};

template <std::floating_point T>
struct DefaultOrder<T> {
  int operator()(T a, T b) const noexcept {
    if (std::isnan(a)) return std::isnan(b) ? 0 : -1;
    if (std::isnan(b)) return 1;
    return a < b ? -1 : (b < a ? 1 : 0);
  }
};

template <class T>
  requires(std::is_enum_v<T>)
struct DefaultOrder<T> {
  int operator()(T a, T b) const noexcept {
    using U = std::underlying_type_t<T>;
    return DefaultOrder<U>{}(static_cast<U>(a), static_cast<U>(b));
  }
};

template <>
struct DefaultOrder<std::string> {
  int operator()(const std::string& a, const std::string& b) const noexcept {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
};

template <class T>
concept HasDefaultOrder = requires(const T& a) {
  { DefaultOrder<T>{}(a, a) } -> std::convertible_to<int>;
};

}  // namespace engine
