// PrimaryEntityIndex<K>: entities by a key, one per key.
//
// Adding an entity under a key that already has one fails with
// ArgumentError and changes nothing; a null entity fails with
// NullReferenceError. GetEntity of a key without one fails with
// LookupError; TryGetEntity gives null instead. The index shares ownership
// of its entities. Main thread only: not synchronised.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/errors.h"
#include "engine/ecs/IEntity.h"
#include "engine/query/Dictionary.h"

namespace engine {

template <class K>
class PrimaryEntityIndex {
 public:
  void Add(const K& key, std::shared_ptr<IEntity> entity) {
    if (!entity) throw NullReferenceError("null entity added to a primary entity index");
    if (byKey_.ContainsKey(key)) throw ArgumentError("the primary entity index already has an entity under this key");
    byKey_.Add(key, std::move(entity));
  }
  // Whether there was an entity under key.
  bool Remove(const K& key) { return byKey_.Remove(key); }
  bool HasEntity(const K& key) const { return byKey_.ContainsKey(key); }
  const std::shared_ptr<IEntity>& GetEntity(const K& key) const {
    if (const auto* entity = byKey_.Find(key)) return *entity;
    throw LookupError("the primary entity index has no entity under this key");
  }
  std::shared_ptr<IEntity> TryGetEntity(const K& key) const {
    const auto* entity = byKey_.Find(key);
    return entity ? *entity : nullptr;
  }
  std::int32_t Count() const { return byKey_.Count(); }

 private:
  Dictionary<K, std::shared_ptr<IEntity>> byKey_;
};

}  // namespace engine
