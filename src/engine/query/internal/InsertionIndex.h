// Entries kept in insertion order with a hash index from key to position:
// the storage of Dictionary and HashSet, so that their iteration order (and
// every result built from them) is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/query/Defaults.h"
#include "engine/query/internal/Checks.h"

namespace engine::query_internal {

template <class Key, class Entry, class KeyOf>
class InsertionIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t Find(const Key& key) const {
    const auto it = where_.find(key);
    return it == where_.end() ? npos : it->second;
  }
  // Appends an entry whose key is not present yet.
  void Append(Entry entry) {
    CountOf(entries_.size() + 1);
    entries_.push_back(std::move(entry));
    try {
      where_.emplace(KeyOf{}(entries_.back()), static_cast<std::uint32_t>(entries_.size() - 1));
    } catch (...) {
      entries_.pop_back();
      throw;
    }
  }
  // Removes the entry at position at; later entries keep their order.
  void EraseAt(std::size_t at) {
    where_.erase(KeyOf{}(entries_[at]));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < entries_.size(); ++i) where_[KeyOf{}(entries_[i])] = static_cast<std::uint32_t>(i);
  }
  void Clear() noexcept {
    where_.clear();
    entries_.clear();
  }
  const std::vector<Entry>& Entries() const noexcept { return entries_; }
  std::vector<Entry>& Entries() noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<Key, std::uint32_t, DefaultHash<Key>, DefaultEqual<Key>> where_;
};

}  // namespace engine::query_internal
