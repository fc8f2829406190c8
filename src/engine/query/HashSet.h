// HashSet<T>: a set of distinct elements under the element kind's default
// equality (engine/query/Defaults.h; objects: identity, texts by value).
// Iteration is in insertion order, so results built from a set are
// deterministic. A value type here; share it by std::shared_ptr or ObjectRef
// where it stands as a reference. Not synchronised.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/query/internal/InsertionIndex.h"

namespace engine {

template <class T>
class HashSet {
  struct Self {
    const T& operator()(const T& item) const noexcept { return item; }
  };
  using Storage = query_internal::InsertionIndex<T, T, Self>;

 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  HashSet() = default;
  HashSet(std::initializer_list<T> items) {
    for (const T& item : items) Add(item);
  }

  std::int32_t Count() const { return query_internal::CountOf(index_.Entries().size()); }
  // Whether item was added (false: an equal element is already present).
  bool Add(const T& item) {
    if (Contains(item)) return false;
    index_.Append(item);
    return true;
  }
  bool Contains(const T& item) const { return index_.Find(item) != Storage::npos; }
  bool Remove(const T& item) {
    const std::size_t at = index_.Find(item);
    if (at == Storage::npos) return false;
    index_.EraseAt(at);
    return true;
  }
  void Clear() noexcept { index_.Clear(); }

  const_iterator begin() const noexcept { return index_.Entries().begin(); }
  const_iterator end() const noexcept { return index_.Entries().end(); }
  std::size_t size() const noexcept { return index_.Entries().size(); }
  bool empty() const noexcept { return index_.Entries().empty(); }
  const std::vector<T>& Items() const noexcept { return index_.Entries(); }

 private:
  Storage index_;
};

}  // namespace engine
