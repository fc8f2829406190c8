// List<T>: the growable, array-backed list with index access.
//
// A value type here (copy = new list); where lists are shared by reference,
// hold a std::shared_ptr<List<T>> or an ObjectRef. Index access is checked
// (IndexError). Contains and Remove use the element kind's default equality.
// Not synchronised.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/query/Defaults.h"
#include "engine/query/internal/Checks.h"
#include "engine/query/internal/VectorStorage.h"

namespace engine {

template <class T>
class List : public query_internal::VectorStorage<T> {
  using Base = query_internal::VectorStorage<T>;
  using Base::items_;

 public:
  List() = default;
  List(std::initializer_list<T> items) : Base(std::vector<T>(items)) {}
  explicit List(std::vector<T> items) : Base(std::move(items)) {}

  void Add(T item) { items_.push_back(std::move(item)); }
  // index in [0, Count()]: IndexError otherwise.
  void Insert(std::int32_t index, T item) {
    if (index != this->Count()) query_internal::CheckIndex(index, items_.size());
    items_.insert(items_.begin() + index, std::move(item));
  }
  void RemoveAt(std::int32_t index) { items_.erase(items_.begin() + query_internal::CheckIndex(index, items_.size())); }
  // Removes the first element equal to item; whether there was one.
  bool Remove(const T& item) {
    const std::int32_t at = IndexOf(item);
    if (at < 0) return false;
    RemoveAt(at);
    return true;
  }
  std::int32_t IndexOf(const T& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (DefaultEqual<T>{}(items_[i], item)) return static_cast<std::int32_t>(i);
    }
    return -1;
  }
  bool Contains(const T& item) const { return IndexOf(item) >= 0; }
  void Clear() noexcept { items_.clear(); }
  void Reserve(std::size_t n) { items_.reserve(n); }
};

}  // namespace engine
