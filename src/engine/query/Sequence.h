// Sequence<T>: a read-only sequence of elements, the result of the query
// operations. The operations here evaluate eagerly, so a sequence holds its
// elements; copies share them (cheap to copy, never changed after making).
//
// A default-made sequence is empty. Element access is checked (IndexError).
// Safe to read from several threads; not to be changed by anyone.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/query/internal/Checks.h"

namespace engine {

template <class T>
class Sequence {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  Sequence() = default;
  explicit Sequence(std::vector<T> items)
      : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}

  std::int32_t Count() const { return query_internal::CountOf(Items().size()); }
  typename std::vector<T>::const_reference operator[](std::int32_t index) const {
    return Items()[query_internal::CheckIndex(index, Items().size())];
  }

  const_iterator begin() const noexcept { return Items().begin(); }
  const_iterator end() const noexcept { return Items().end(); }
  std::size_t size() const noexcept { return Items().size(); }
  bool empty() const noexcept { return Items().empty(); }
  const std::vector<T>& Items() const noexcept {
    static const std::vector<T> none;
    return items_ ? *items_ : none;
  }

 private:
  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace engine
