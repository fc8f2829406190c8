// ObservableCollection<T>: a list that notifies its observers of each change.
//
// Observers listen on CollectionChanged (an EngineEvent) and are told after
// the change is made: an add or insert (Add, index, newItem), a removal
// (Remove, index, oldItem), a replacement (Replace, index, oldItem,
// newItem), a clear (Reset). An observer may change the collection again;
// its change is announced by a nested notification. A failing call (an index
// out of range: IndexError) changes nothing and announces nothing; an
// observer's exception propagates, and the change it was told of stays made.
// Not copyable (observers belong to one collection). Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/event/EngineEvent.h"
#include "engine/query/List.h"

namespace engine {

enum class CollectionChangeAction : std::int32_t { Add, Remove, Replace, Reset };

template <class T>
struct CollectionChange {
  CollectionChangeAction action;
  std::int32_t index = -1;  // -1 for Reset
  std::optional<T> oldItem;
  std::optional<T> newItem;
};

template <class T>
class ObservableCollection {
 public:
  using value_type = T;
  using const_iterator = typename List<T>::const_iterator;
  using iterator = const_iterator;

  EngineEvent<const CollectionChange<T>&> CollectionChanged;

  ObservableCollection() = default;

  std::int32_t Count() const { return items_.Count(); }
  typename List<T>::const_reference operator[](std::int32_t index) const { return items_[index]; }
  bool Contains(const T& item) const { return items_.Contains(item); }
  std::int32_t IndexOf(const T& item) const { return items_.IndexOf(item); }

  void Add(T item) { Insert(items_.Count(), std::move(item)); }
  void Insert(std::int32_t index, T item) {
    items_.Insert(index, item);
    Notify({CollectionChangeAction::Add, index, std::nullopt, std::move(item)});
  }
  void RemoveAt(std::int32_t index) {
    T old = items_[index];
    items_.RemoveAt(index);
    Notify({CollectionChangeAction::Remove, index, std::move(old), std::nullopt});
  }
  bool Remove(const T& item) {
    const std::int32_t at = items_.IndexOf(item);
    if (at < 0) return false;
    RemoveAt(at);
    return true;
  }
  // Replaces the element at index.
  void Set(std::int32_t index, T item) {
    T old = items_[index];
    items_[index] = item;
    Notify({CollectionChangeAction::Replace, index, std::move(old), std::move(item)});
  }
  void Clear() {
    items_.Clear();
    Notify({CollectionChangeAction::Reset, -1, std::nullopt, std::nullopt});
  }

  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

 private:
  void Notify(const CollectionChange<T>& change) { CollectionChanged.Invoke(change); }

  List<T> items_;
};

}  // namespace engine
