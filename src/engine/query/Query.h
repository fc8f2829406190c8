// The sequence-query operations over any input range: the engine's
// containers, Sequence and OrderedSequence, std containers and std::ranges
// views.
//
// Every operation evaluates eagerly: it runs its selectors when called and
// hands back a materialised result (Sequence, OrderedSequence, List, ...)
// that the caller owns. Results are built in locals and returned only when
// whole, so a selector or predicate that throws leaves no result and no
// partial change anywhere; the exception propagates unchanged.
//
// Selectors and predicates are any callables taking an element (F&&, called
// as lvalues): no std::function and no allocation per element. Equality,
// hashing and order are the element and key kinds' defaults
// (engine/query/Defaults.h, ObjectRef.h).
//
// Failures: First and Max over an empty sequence of a value kind,
// LookupError; ElementAt out of range, IndexError; a duplicate key in
// ToDictionary, ArgumentError (no dictionary results); Repeat with a
// negative count, ArgumentError; Cast of a null element to a value kind,
// NullReferenceError, of an element of another type, ArgumentError; Sum past
// an integer kind's range, OverflowError. Same threading as the source.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/Array.h"
#include "engine/query/Defaults.h"
#include "engine/query/Dictionary.h"
#include "engine/query/EnumNames.h"
#include "engine/query/Grouping.h"
#include "engine/query/HashSet.h"
#include "engine/query/List.h"
#include "engine/query/ObjectRef.h"
#include "engine/query/OrderedSequence.h"
#include "engine/query/Sequence.h"
#include "engine/query/Tuple.h"
#include "engine/query/internal/Checks.h"

namespace engine::query {

template <class R>
using ElementOf = std::ranges::range_value_t<R>;

// What a selector f gives for an element of R.
template <class R, class F>
using SelectedOf = std::decay_t<std::invoke_result_t<F&, std::ranges::range_reference_t<R>>>;

namespace detail {

template <class T, class R>
std::vector<T> Reserved(R& src) {
  std::vector<T> out;
  if constexpr (std::ranges::sized_range<R>) out.reserve(std::ranges::size(src));
  return out;
}

template <class T>
using SeenSet = std::unordered_set<T, DefaultHash<T>, DefaultEqual<T>>;

template <class T, class R>
void AddUnseen(R& src, SeenSet<T>& seen, std::vector<T>& out) {
  for (auto&& item : src) {
    if (seen.insert(item).second) out.push_back(item);
  }
}

template <class T>
T Add(T total, T value) {
  if constexpr (std::is_integral_v<T>) {
    T sum;
    if (__builtin_add_overflow(total, value, &sum)) throw OverflowError("sum exceeds the range of its kind");
    return sum;
  } else {
    return total + value;
  }
}

// float32 totals are kept in float64 and narrowed at the end.
template <class T>
using SumTotal = std::conditional_t<std::is_same_v<T, float>, double, T>;

template <class T, class R, class F>
OrderedSequence<T> Ordered(R& src, F& key, bool descending) {
  std::vector<T> items(std::ranges::begin(src), std::ranges::end(src));
  return OrderedSequence<T>(std::move(items)).Refine(key, descending);
}

}  // namespace detail

template <std::ranges::input_range R, class F>
Sequence<SelectedOf<R, F>> Select(R&& src, F&& selector) {
  auto out = detail::Reserved<SelectedOf<R, F>>(src);
  for (auto&& item : src) out.push_back(std::invoke(selector, item));
  return Sequence<SelectedOf<R, F>>(std::move(out));
}

// selector gives a range for each element; the results are concatenated.
template <std::ranges::input_range R, class F>
auto SelectMany(R&& src, F&& selector) {
  using Inner = SelectedOf<R, F>;
  using T = std::ranges::range_value_t<Inner>;
  std::vector<T> out;
  for (auto&& item : src) {
    Inner inner = std::invoke(selector, item);
    for (auto&& x : inner) out.push_back(x);
  }
  return Sequence<T>(std::move(out));
}

template <std::ranges::input_range R, class P>
Sequence<ElementOf<R>> Where(R&& src, P&& predicate) {
  std::vector<ElementOf<R>> out;
  for (auto&& item : src) {
    if (std::invoke(predicate, item)) out.push_back(item);
  }
  return Sequence<ElementOf<R>>(std::move(out));
}

template <std::ranges::input_range R>
bool Any(R&& src) {
  return std::ranges::begin(src) != std::ranges::end(src);
}

template <std::ranges::input_range R, class P>
bool Any(R&& src, P&& predicate) {
  for (auto&& item : src) {
    if (std::invoke(predicate, item)) return true;
  }
  return false;
}

template <std::ranges::input_range R, class P>
bool All(R&& src, P&& predicate) {
  for (auto&& item : src) {
    if (!std::invoke(predicate, item)) return false;
  }
  return true;
}

template <std::ranges::input_range R>
std::int32_t Count(R&& src) {
  if constexpr (std::ranges::sized_range<R>) {
    return query_internal::CountOf(std::ranges::size(src));
  } else {
    std::size_t n = 0;
    for (auto it = std::ranges::begin(src); it != std::ranges::end(src); ++it) ++n;
    return query_internal::CountOf(n);
  }
}

template <std::ranges::input_range R, class P>
std::int32_t Count(R&& src, P&& predicate) {
  std::size_t n = 0;
  for (auto&& item : src) n += std::invoke(predicate, item) ? 1 : 0;
  return query_internal::CountOf(n);
}

template <std::ranges::input_range R>
bool Contains(R&& src, const ElementOf<R>& item) {
  for (auto&& x : src) {
    if (DefaultEqual<ElementOf<R>>{}(x, item)) return true;
  }
  return false;
}

// The elements without repeats; the first occurrence is kept, in order.
template <std::ranges::input_range R>
Sequence<ElementOf<R>> Distinct(R&& src) {
  detail::SeenSet<ElementOf<R>> seen;
  std::vector<ElementOf<R>> out;
  detail::AddUnseen(src, seen, out);
  return Sequence<ElementOf<R>>(std::move(out));
}

template <std::ranges::input_range R>
ElementOf<R> First(R&& src) {
  auto it = std::ranges::begin(src);
  if (it == std::ranges::end(src)) throw LookupError("the sequence has no elements");
  return *it;
}

template <std::ranges::input_range R>
ElementOf<R> FirstOrDefault(R&& src) {
  auto it = std::ranges::begin(src);
  if (it == std::ranges::end(src)) return ElementOf<R>{};
  return *it;
}

template <std::ranges::input_range R>
ElementOf<R> LastOrDefault(R&& src) {
  if constexpr (std::ranges::bidirectional_range<R> && std::ranges::common_range<R>) {
    auto first = std::ranges::begin(src);
    auto last = std::ranges::end(src);
    if (first == last) return ElementOf<R>{};
    return *std::ranges::prev(last);
  } else {
    ElementOf<R> last{};
    for (auto&& item : src) last = item;
    return last;
  }
}

template <std::ranges::input_range R>
ElementOf<R> ElementAt(R&& src, std::int32_t index) {
  if constexpr (std::ranges::random_access_range<R> && std::ranges::sized_range<R>) {
    const std::size_t at = query_internal::CheckIndex(index, std::ranges::size(src));
    return std::ranges::begin(src)[static_cast<std::ranges::range_difference_t<R>>(at)];
  } else {
    std::int32_t i = 0;
    if (index >= 0) {
      for (auto&& item : src) {
        if (i++ == index) return item;
      }
    }
    query_internal::CheckIndex(index, static_cast<std::size_t>(i));
    throw IndexError("index outside the sequence");  // not reached
  }
}

// The largest selected value by the default order of its kind; the first of
// equal largest values wins. Null objects are passed over, and a source
// without a non-null object gives null; for value kinds an empty source
// fails with LookupError. Float NaN counts as the smallest value.
template <std::ranges::input_range R, class F>
SelectedOf<R, F> Max(R&& src, F&& selector) {
  using V = SelectedOf<R, F>;
  static_assert(HasDefaultOrder<V>, "the selected kind has no default order");
  std::optional<V> best;
  for (auto&& item : src) {
    V value = std::invoke(selector, item);
    if constexpr (std::is_same_v<V, ObjectRef>) {
      if (value.IsNull()) continue;
    }
    if (!best || DefaultOrder<V>{}(value, *best) > 0) best = std::move(value);
  }
  if (!best) {
    if constexpr (std::is_same_v<V, ObjectRef>) {
      return ObjectRef();
    } else {
      throw LookupError("the sequence has no elements");
    }
  }
  return *std::move(best);
}

// Max with a numeric selector (int32, int64, float32, float64): the result
// has the selector's kind. Agrees with Max for these kinds.
template <std::ranges::input_range R, class F>
  requires(std::is_arithmetic_v<SelectedOf<R, F>> && !std::is_same_v<SelectedOf<R, F>, bool>)
SelectedOf<R, F> MaxNumeric(R&& src, F&& selector) {
  return Max(src, selector);
}

template <std::ranges::input_range R>
  requires(std::is_arithmetic_v<ElementOf<R>> && !std::is_same_v<ElementOf<R>, bool>)
ElementOf<R> Sum(R&& src) {
  using T = ElementOf<R>;
  detail::SumTotal<T> total{};
  for (auto&& item : src) total = detail::Add<detail::SumTotal<T>>(total, item);
  return static_cast<T>(total);
}

template <std::ranges::input_range R, class F>
  requires(std::is_arithmetic_v<SelectedOf<R, F>> && !std::is_same_v<SelectedOf<R, F>, bool>)
SelectedOf<R, F> Sum(R&& src, F&& selector) {
  using T = SelectedOf<R, F>;
  detail::SumTotal<T> total{};
  for (auto&& item : src) total = detail::Add<detail::SumTotal<T>>(total, std::invoke(selector, item));
  return static_cast<T>(total);
}

// Groupings by key, keys in order of first appearance, each grouping's
// elements in source order. The key selector runs once per element.
template <std::ranges::input_range R, class F>
Sequence<std::shared_ptr<Grouping<SelectedOf<R, F>, ElementOf<R>>>> GroupBy(R&& src, F&& key) {
  using K = SelectedOf<R, F>;
  using T = ElementOf<R>;
  std::unordered_map<K, std::size_t, DefaultHash<K>, DefaultEqual<K>> where;
  std::vector<K> keys;
  std::vector<std::vector<T>> members;
  for (auto&& item : src) {
    K k = std::invoke(key, item);
    const auto [it, fresh] = where.try_emplace(k, keys.size());
    if (fresh) {
      keys.push_back(std::move(k));
      members.emplace_back();
    }
    members[it->second].push_back(item);
  }
  std::vector<std::shared_ptr<Grouping<K, T>>> out;
  out.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out.push_back(std::make_shared<Grouping<K, T>>(std::move(keys[i]), std::move(members[i])));
  }
  return Sequence<std::shared_ptr<Grouping<K, T>>>(std::move(out));
}

// Stable orderings: the key selector runs once per element, then the
// positions are sorted natively by the computed keys.
template <std::ranges::input_range R, class F>
OrderedSequence<ElementOf<R>> OrderBy(R&& src, F&& key) {
  return detail::Ordered<ElementOf<R>>(src, key, false);
}

template <std::ranges::input_range R, class F>
OrderedSequence<ElementOf<R>> OrderByDescending(R&& src, F&& key) {
  return detail::Ordered<ElementOf<R>>(src, key, true);
}

// Refines among elements whose earlier keys are equal; source stays as it is.
template <class T, class F>
OrderedSequence<T> ThenBy(const OrderedSequence<T>& source, F&& key) {
  return source.Refine(key, false);
}

template <class T, class F>
OrderedSequence<T> ThenByDescending(const OrderedSequence<T>& source, F&& key) {
  return source.Refine(key, true);
}

template <std::ranges::input_range R>
List<ElementOf<R>> ToList(R&& src) {
  auto out = detail::Reserved<ElementOf<R>>(src);
  for (auto&& item : src) out.push_back(item);
  return List<ElementOf<R>>(std::move(out));
}

template <std::ranges::input_range R>
Array<ElementOf<R>> ToArray(R&& src) {
  auto out = detail::Reserved<ElementOf<R>>(src);
  for (auto&& item : src) out.push_back(item);
  return Array<ElementOf<R>>(std::move(out));
}

template <std::ranges::input_range R>
HashSet<ElementOf<R>> ToHashSet(R&& src) {
  HashSet<ElementOf<R>> out;
  for (auto&& item : src) out.Add(item);
  return out;
}

// Each element under its key; a duplicate key fails with ArgumentError.
template <std::ranges::input_range R, class F>
Dictionary<SelectedOf<R, F>, ElementOf<R>> ToDictionary(R&& src, F&& key) {
  Dictionary<SelectedOf<R, F>, ElementOf<R>> out;
  for (auto&& item : src) out.Add(std::invoke(key, item), item);
  return out;
}

// Each selected element under its key; a duplicate key fails with ArgumentError.
template <std::ranges::input_range R, class F, class G>
Dictionary<SelectedOf<R, F>, SelectedOf<R, G>> ToDictionary(R&& src, F&& key, G&& element) {
  Dictionary<SelectedOf<R, F>, SelectedOf<R, G>> out;
  for (auto&& item : src) {
    auto k = std::invoke(key, item);
    out.Add(std::move(k), std::invoke(element, item));
  }
  return out;
}

template <std::ranges::input_range R, std::ranges::input_range S>
  requires std::is_same_v<ElementOf<R>, ElementOf<S>>
Sequence<ElementOf<R>> Concat(R&& first, S&& second) {
  std::vector<ElementOf<R>> out = detail::Reserved<ElementOf<R>>(first);
  for (auto&& item : first) out.push_back(item);
  for (auto&& item : second) out.push_back(item);
  return Sequence<ElementOf<R>>(std::move(out));
}

// The elements of both without repeats, first occurrences in order.
template <std::ranges::input_range R, std::ranges::input_range S>
  requires std::is_same_v<ElementOf<R>, ElementOf<S>>
Sequence<ElementOf<R>> Union(R&& first, S&& second) {
  detail::SeenSet<ElementOf<R>> seen;
  std::vector<ElementOf<R>> out;
  detail::AddUnseen(first, seen, out);
  detail::AddUnseen(second, seen, out);
  return Sequence<ElementOf<R>>(std::move(out));
}

// The elements of first, without repeats and in order, that second lacks.
template <std::ranges::input_range R, std::ranges::input_range S>
  requires std::is_same_v<ElementOf<R>, ElementOf<S>>
Sequence<ElementOf<R>> Except(R&& first, S&& second) {
  detail::SeenSet<ElementOf<R>> seen(std::ranges::begin(second), std::ranges::end(second));
  std::vector<ElementOf<R>> out;
  detail::AddUnseen(first, seen, out);
  return Sequence<ElementOf<R>>(std::move(out));
}

// One object as T: the object itself, or the value it holds. An
// enumeration is also read from a held value of its underlying type.
template <class T>
T CastObject(const ObjectRef& object) {
  if constexpr (std::is_same_v<T, ObjectRef>) {
    return object;
  } else {
    if constexpr (std::is_enum_v<T>) {
      if (const auto* number = object.TryGet<std::underlying_type_t<T>>()) return static_cast<T>(*number);
    }
    return object.Get<T>();
  }
}

template <class T, std::ranges::input_range R>
  requires std::is_same_v<ElementOf<R>, ObjectRef>
Sequence<T> Cast(R&& src) {
  auto out = detail::Reserved<T>(src);
  for (const ObjectRef& item : src) out.push_back(CastObject<T>(item));
  return Sequence<T>(std::move(out));
}

template <class T>
Sequence<T> Repeat(const T& value, std::int32_t count) {
  if (count < 0) throw ArgumentError("negative repeat count " + std::to_string(count));
  return Sequence<T>(std::vector<T>(static_cast<std::size_t>(count), value));
}

template <std::ranges::input_range R>
Sequence<ElementOf<R>> AsSequence(R&& src) {
  if constexpr (std::is_same_v<std::remove_cvref_t<R>, Sequence<ElementOf<R>>>) {
    return src;
  } else {
    auto out = detail::Reserved<ElementOf<R>>(src);
    for (auto&& item : src) out.push_back(item);
    return Sequence<ElementOf<R>>(std::move(out));
  }
}

// Enumeration parse by exact name (EnumNames<E>): whether it succeeded; value
// becomes the named value, or E's zero value on failure.
template <class E>
  requires std::is_enum_v<E>
bool TryParseEnum(std::string_view name, E& value) {
  const std::optional<E> parsed = ParseEnumName<E>(name);
  value = parsed.value_or(E{});
  return parsed.has_value();
}

// The same over a text object; a null text does not parse.
template <class E>
  requires std::is_enum_v<E>
bool TryParseEnum(const ObjectRef& name, E& value) {
  if (name.IsNull()) {
    value = E{};
    return false;
  }
  return TryParseEnum<E>(std::string_view(name.Text()), value);
}

// A new empty list, shared as lists are.
template <class T>
std::shared_ptr<List<T>> NewList() {
  return std::make_shared<List<T>>();
}

using engine::Deconstruct;
using engine::MakeValueTuple;

}  // namespace engine::query
