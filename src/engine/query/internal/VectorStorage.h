// The index access and iteration that List and Array share over one
// std::vector: checked positions (IndexError), int32 counts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/query/internal/Checks.h"

namespace engine::query_internal {

// Wraps one std::vector so that element access by int32 index is checked while iteration goes
// straight to the vector's own iterators. The constructors and items_ are protected, so only a
// derived class can create the storage or change its length; public callers can at most change
// elements in place.
template <class T>
class VectorStorage {
 public:
  using value_type = T;
  using reference = typename std::vector<T>::reference;
  using const_reference = typename std::vector<T>::const_reference;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  std::int32_t Count() const { return CountOf(items_.size()); }
  // With three items, index 2 passes, while 3 and -1 throw IndexError before the vector is
  // touched.
  reference operator[](std::int32_t index) { return items_[CheckIndex(index, items_.size())]; }
  const_reference operator[](std::int32_t index) const { return items_[CheckIndex(index, items_.size())]; }

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const std::vector<T>& Items() const noexcept { return items_; }

 protected:
  VectorStorage() = default;
  // Checks items_, not the parameter, which has already been moved from; too many elements throw
  // OverflowError.
  explicit VectorStorage(std::vector<T> items) : items_(std::move(items)) { CountOf(items_.size()); }

  std::vector<T> items_;
};

}  // namespace engine::query_internal
