// Dictionary<K, V>: a map from key to value under the key kind's default
// equality, and KeyValuePair<K, V>, the pairs it yields as a sequence.
//
// Iteration yields the pairs in insertion order (deterministic results).
// Add fails with ArgumentError on a key that is present; a null object key
// is refused with ArgumentError. Get fails with LookupError on a missing key.
// A value type here; share it by std::shared_ptr or ObjectRef where it stands
// as a reference. Not synchronised.
//
// The dictionary's own enumerator (GetEnumerator) reads by position: it must
// not outlive its dictionary; Dispose releases it (MoveNext is then false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "engine/query/Defaults.h"
#include "engine/query/ObjectRef.h"
#include "engine/query/internal/InsertionIndex.h"

namespace engine {

// A pair as a value: equality and hash over both fields; no default order
// (ordering by a pair fails with NotSupportedError when two are compared).
template <class K, class V>
struct KeyValuePair {
  K Key{};
  V Value{};

  friend bool operator==(const KeyValuePair& a, const KeyValuePair& b) {
    return DefaultEqual<K>{}(a.Key, b.Key) && DefaultEqual<V>{}(a.Value, b.Value);
  }
};

template <class K, class V>
struct DefaultHash<KeyValuePair<K, V>> {
  std::size_t operator()(const KeyValuePair<K, V>& p) const {
    return HashCombine(DefaultHash<K>{}(p.Key), DefaultHash<V>{}(p.Value));
  }
};

template <class K, class V>
struct DefaultOrder<KeyValuePair<K, V>> {
  [[noreturn]] int operator()(const KeyValuePair<K, V>&, const KeyValuePair<K, V>&) const {
    throw NotSupportedError("key-value pairs have no default order");
  }
};

template <class K, class V>
class Dictionary {
  using Pair = KeyValuePair<K, V>;
  struct KeyOf {
    const K& operator()(const Pair& p) const noexcept { return p.Key; }
  };
  using Storage = query_internal::InsertionIndex<K, Pair, KeyOf>;

 public:
  using value_type = Pair;
  using const_iterator = typename std::vector<Pair>::const_iterator;
  using iterator = const_iterator;

  class Enumerator {
   public:
    explicit Enumerator(const Dictionary* owner) noexcept : owner_(owner) {}
    // Advances to the next pair; false at the end or once released.
    bool MoveNext() noexcept {
      if (owner_ == nullptr || next_ >= owner_->size()) {
        current_ = nullptr;
        return false;
      }
      current_ = &owner_->index_.Entries()[next_++];
      return true;
    }
    // The pair MoveNext moved to: IndexError before the first or after the last.
    const Pair& Current() const {
      if (current_ == nullptr) throw IndexError("the enumerator is not on a pair");
      return *current_;
    }
    void Dispose() noexcept {
      owner_ = nullptr;
      current_ = nullptr;
    }

   private:
    const Dictionary* owner_;
    const Pair* current_ = nullptr;
    std::size_t next_ = 0;
  };

  Dictionary() = default;
  Dictionary(std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs) Add(p.Key, p.Value);
  }

  std::int32_t Count() const { return query_internal::CountOf(index_.Entries().size()); }
  void Add(K key, V value) {
    CheckKey(key);
    if (ContainsKey(key)) throw ArgumentError("an entry with the same key is already present");
    index_.Append(Pair{std::move(key), std::move(value)});
  }
  // Adds or replaces the value under key.
  void Set(K key, V value) {
    CheckKey(key);
    const std::size_t at = index_.Find(key);
    if (at != Storage::npos) {
      index_.Entries()[at].Value = std::move(value);
    } else {
      index_.Append(Pair{std::move(key), std::move(value)});
    }
  }
  bool ContainsKey(const K& key) const { return index_.Find(key) != Storage::npos; }
  // The value under key, or nullptr.
  const V* Find(const K& key) const {
    const std::size_t at = index_.Find(key);
    return at == Storage::npos ? nullptr : &index_.Entries()[at].Value;
  }
  V* Find(const K& key) {
    const std::size_t at = index_.Find(key);
    return at == Storage::npos ? nullptr : &index_.Entries()[at].Value;
  }
  bool TryGetValue(const K& key, V& value) const {
    const V* found = Find(key);
    value = found ? *found : V{};
    return found != nullptr;
  }
  const V& Get(const K& key) const {
    if (const V* found = Find(key)) return *found;
    throw LookupError("no entry under the given key");
  }
  bool Remove(const K& key) {
    const std::size_t at = index_.Find(key);
    if (at == Storage::npos) return false;
    index_.EraseAt(at);
    return true;
  }
  void Clear() noexcept { index_.Clear(); }
  Enumerator GetEnumerator() const noexcept { return Enumerator(this); }

  const_iterator begin() const noexcept { return index_.Entries().begin(); }
  const_iterator end() const noexcept { return index_.Entries().end(); }
  std::size_t size() const noexcept { return index_.Entries().size(); }
  bool empty() const noexcept { return index_.Entries().empty(); }

 private:
  static void CheckKey(const K& key) {
    if constexpr (std::is_same_v<K, ObjectRef>) {
      if (key.IsNull()) throw ArgumentError("a dictionary key must not be null");
    } else {
      (void)key;
    }
  }

  Storage index_;
};

}  // namespace engine
