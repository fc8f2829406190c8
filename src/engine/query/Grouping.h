// Grouping<K, V>: a key together with the elements that have it, in source
// order; made by group-by. A reference type: group-by hands out
// std::shared_ptr<Grouping<K, V>> (share it as an ObjectRef with FromShared).
// Immutable after making; any thread may read it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/query/internal/Checks.h"

namespace engine {

template <class K, class V>
class Grouping {
 public:
  using value_type = V;
  using const_iterator = typename std::vector<V>::const_iterator;
  using iterator = const_iterator;

  Grouping(K key, std::vector<V> elements) : key_(std::move(key)), elements_(std::move(elements)) {}

  const K& Key() const noexcept { return key_; }
  std::int32_t Count() const { return query_internal::CountOf(elements_.size()); }
  typename std::vector<V>::const_reference operator[](std::int32_t index) const {
    return elements_[query_internal::CheckIndex(index, elements_.size())];
  }

  const_iterator begin() const noexcept { return elements_.begin(); }
  const_iterator end() const noexcept { return elements_.end(); }
  std::size_t size() const noexcept { return elements_.size(); }
  bool empty() const noexcept { return elements_.empty(); }
  const std::vector<V>& Items() const noexcept { return elements_; }

 private:
  K key_;
  std::vector<V> elements_;
};

}  // namespace engine
