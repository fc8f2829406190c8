// Array<T>: a fixed-size array of elements; the length is set when it is made.
//
// A value type here (copy = new array); share it by std::shared_ptr or
// ObjectRef where it stands as a reference. Index access is checked
// (IndexError). Not synchronised.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/internal/Checks.h"

namespace engine {

template <class T>
class Array {
 public:
  using value_type = T;
  using reference = typename std::vector<T>::reference;
  using const_reference = typename std::vector<T>::const_reference;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  Array() = default;
  // length elements of T's zero value; ArgumentError for a negative length.
  explicit Array(std::int32_t length) {
    if (length < 0) throw ArgumentError("negative array length " + std::to_string(length));
    items_.resize(static_cast<std::size_t>(length));
  }
  Array(std::initializer_list<T> items) : items_(items) {}
  explicit Array(std::vector<T> items) : items_(std::move(items)) { query_internal::CountOf(items_.size()); }

  std::int32_t Length() const { return static_cast<std::int32_t>(items_.size()); }
  reference operator[](std::int32_t index) { return items_[query_internal::CheckIndex(index, items_.size())]; }
  const_reference operator[](std::int32_t index) const {
    return items_[query_internal::CheckIndex(index, items_.size())];
  }

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const std::vector<T>& Items() const noexcept { return items_; }

 private:
  std::vector<T> items_;
};

}  // namespace engine
