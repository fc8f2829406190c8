// OrderedSequence<T>: the result of an ordering (query::OrderBy and
// OrderByDescending); query::ThenBy and ThenByDescending refine it into a new
// ordered sequence, reordering only among elements whose earlier keys are
// equal. Every ordering is stable.
//
// It holds the elements in source order, the order found so far as
// positions, and the runs of elements whose keys are all equal so far, so a
// refinement computes its key once per element and sorts natively within
// those runs only. Copies share all three (cheap to copy); never changed
// after making, so any thread may read it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/query/Defaults.h"
#include "engine/query/internal/Checks.h"

namespace engine {

template <class T>
class OrderedSequence {
  struct Run {
    std::uint32_t begin;
    std::uint32_t end;  // exclusive; every run holds at least two positions
  };

 public:
  using value_type = T;

  class const_iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = typename std::vector<T>::const_reference;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    reference operator*() const { return (*items_)[*at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    friend class OrderedSequence;
    const_iterator(const std::vector<T>* items, const std::uint32_t* at) : items_(items), at_(at) {}
    const std::vector<T>* items_ = nullptr;
    const std::uint32_t* at_ = nullptr;
  };
  using iterator = const_iterator;

  OrderedSequence() = default;
  // items in their given order, all equal so far: the start of an ordering.
  explicit OrderedSequence(std::vector<T> items) {
    query_internal::CountOf(items.size());
    const auto n = static_cast<std::uint32_t>(items.size());
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<Run> runs;
    if (n >= 2) runs.push_back(Run{0, n});
    items_ = std::make_shared<const std::vector<T>>(std::move(items));
    order_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(order));
    runs_ = std::make_shared<const std::vector<Run>>(std::move(runs));
  }

  // A new ordered sequence refined by key (called once per element, in
  // source order), ascending or descending; this one is left as it is.
  template <class F>
  OrderedSequence Refine(F&& key, bool descending) const {
    using K = std::decay_t<std::invoke_result_t<F&, const T&>>;
    static_assert(HasDefaultOrder<K>, "the key kind has no default order");
    using Stored = std::conditional_t<std::is_same_v<K, bool>, unsigned char, K>;  // not vector<bool>
    const std::vector<T>& items = Items();
    std::vector<Stored> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(std::invoke(key, item));

    std::vector<std::uint32_t> order = Order();
    std::vector<Run> runs;
    // Sorting (key, position) pairs in place beats sorting positions through
    // the key table: no indirection in the comparisons.
    std::vector<std::pair<Stored, std::uint32_t>> runKeys;
    const auto less = [descending](const auto& a, const auto& b) {
      const int c = DefaultOrder<K>{}(static_cast<const K&>(a.first), static_cast<const K&>(b.first));
      return descending ? c > 0 : c < 0;
    };
    for (const Run& run : Runs()) {
      runKeys.clear();
      for (std::uint32_t i = run.begin; i < run.end; ++i) runKeys.emplace_back(std::move(keys[order[i]]), order[i]);
      std::stable_sort(runKeys.begin(), runKeys.end(), less);
      std::uint32_t start = run.begin;
      for (std::uint32_t i = run.begin; i < run.end; ++i) {
        order[i] = runKeys[i - run.begin].second;
        const bool last = i + 1 == run.end;
        if (last || DefaultOrder<K>{}(static_cast<const K&>(runKeys[i - run.begin].first),
                                      static_cast<const K&>(runKeys[i + 1 - run.begin].first)) != 0) {
          if (i + 1 - start >= 2) runs.push_back(Run{start, i + 1});
          start = i + 1;
        }
      }
    }
    OrderedSequence refined;
    refined.items_ = items_;
    refined.order_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(order));
    refined.runs_ = std::make_shared<const std::vector<Run>>(std::move(runs));
    return refined;
  }

  std::int32_t Count() const { return static_cast<std::int32_t>(Order().size()); }
  typename std::vector<T>::const_reference operator[](std::int32_t index) const {
    return Items()[Order()[query_internal::CheckIndex(index, Order().size())]];
  }
  const_iterator begin() const noexcept { return const_iterator(&Items(), Order().data()); }
  const_iterator end() const noexcept { return const_iterator(&Items(), Order().data() + Order().size()); }
  std::size_t size() const noexcept { return Order().size(); }
  bool empty() const noexcept { return Order().empty(); }

 private:
  const std::vector<T>& Items() const noexcept { return items_ ? *items_ : Empty<T>(); }
  const std::vector<std::uint32_t>& Order() const noexcept { return order_ ? *order_ : Empty<std::uint32_t>(); }
  const std::vector<Run>& Runs() const noexcept { return runs_ ? *runs_ : Empty<Run>(); }
  template <class X>
  static const std::vector<X>& Empty() noexcept {
    static const std::vector<X> none;
    return none;
  }

  std::shared_ptr<const std::vector<T>> items_;
  std::shared_ptr<const std::vector<std::uint32_t>> order_;
  std::shared_ptr<const std::vector<Run>> runs_;
};

}  // namespace engine
