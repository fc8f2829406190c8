// LinkedList<T>: a doubly linked list of elements.
//
// First/Last and RemoveFirst/RemoveLast fail with LookupError on an empty
// list; Remove and Contains use the element kind's default equality.
// A value type here; share it by std::shared_ptr or ObjectRef where it stands
// as a reference. Not synchronised.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <utility>

#include "engine/base/errors.h"
#include "engine/query/Defaults.h"
#include "engine/query/internal/Checks.h"

namespace engine {

template <class T>
class LinkedList {
 public:
  using value_type = T;
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;

  LinkedList() = default;
  LinkedList(std::initializer_list<T> items) : items_(items) {}

  std::int32_t Count() const { return query_internal::CountOf(items_.size()); }
  void AddFirst(T item) { items_.push_front(std::move(item)); }
  void AddLast(T item) { items_.push_back(std::move(item)); }
  const T& First() const { return NonEmpty().front(); }
  const T& Last() const { return NonEmpty().back(); }
  void RemoveFirst() {
    NonEmpty();
    items_.pop_front();
  }
  void RemoveLast() {
    NonEmpty();
    items_.pop_back();
  }
  // Removes the first element equal to item; whether there was one.
  bool Remove(const T& item) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (DefaultEqual<T>{}(*it, item)) {
        items_.erase(it);
        return true;
      }
    }
    return false;
  }
  bool Contains(const T& item) const {
    for (const T& x : items_) {
      if (DefaultEqual<T>{}(x, item)) return true;
    }
    return false;
  }
  void Clear() noexcept { items_.clear(); }

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

 private:
  const std::list<T>& NonEmpty() const {
    if (items_.empty()) throw LookupError("the linked list is empty");
    return items_;
  }

  std::list<T> items_;
};

}  // namespace engine
