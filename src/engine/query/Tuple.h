// Tuple<Ts...>: a reference record of one to four items, read-only after
// making; ValueTuple<Ts...>: a value record (std::tuple).
//
// A tuple stands as a reference: hold it by std::shared_ptr or ObjectRef.
// Tuples compare item by item under each item kind's default equality, and
// an ObjectRef holding a tuple compares so too. Deconstruct writes a tuple's
// items into destinations; a null tuple fails with NullReferenceError and
// writes nothing. Immutable; any thread may read.
#pragma once

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/base/errors.h"
#include "engine/query/Defaults.h"
#include "engine/query/ObjectRef.h"

namespace engine {

template <class... Ts>
using ValueTuple = std::tuple<Ts...>;

template <class... Ts>
ValueTuple<std::decay_t<Ts>...> MakeValueTuple(Ts&&... items) {
  return ValueTuple<std::decay_t<Ts>...>(std::forward<Ts>(items)...);
}

template <class... Ts>
class Tuple {
  static_assert(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 4, "a tuple holds one to four items");

 public:
  explicit Tuple(Ts... items) : items_(std::move(items)...) {}

  const auto& Item1() const noexcept { return std::get<0>(items_); }
  const auto& Item2() const noexcept
    requires(sizeof...(Ts) >= 2)
  {
    return std::get<1>(items_);
  }
  const auto& Item3() const noexcept
    requires(sizeof...(Ts) >= 3)
  {
    return std::get<2>(items_);
  }
  const auto& Item4() const noexcept
    requires(sizeof...(Ts) >= 4)
  {
    return std::get<3>(items_);
  }
  const std::tuple<Ts...>& Items() const noexcept { return items_; }

  friend bool operator==(const Tuple& a, const Tuple& b) { return DefaultEqual<std::tuple<Ts...>>{}(a.items_, b.items_); }

 private:
  std::tuple<Ts...> items_;
};

template <class... Ts>
struct DefaultHash<Tuple<Ts...>> {
  std::size_t operator()(const Tuple<Ts...>& t) const { return DefaultHash<std::tuple<Ts...>>{}(t.Items()); }
};

template <class... Ts>
struct ObjectByValue<Tuple<Ts...>> : std::true_type {};

template <class... Ts, class... Ds>
  requires(sizeof...(Ts) == sizeof...(Ds))
void Deconstruct(const Tuple<Ts...>& tuple, Ds&... destinations) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((destinations = std::get<I>(tuple.Items())), ...);
  }(std::index_sequence_for<Ts...>{});
}

template <class... Ts, class... Ds>
  requires(sizeof...(Ts) == sizeof...(Ds))
void Deconstruct(const std::shared_ptr<Tuple<Ts...>>& tuple, Ds&... destinations) {
  if (!tuple) throw NullReferenceError("deconstruction of a null tuple");
  Deconstruct(*tuple, destinations...);
}

}  // namespace engine
