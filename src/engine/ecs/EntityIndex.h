// EntityIndex<K>: entities by a key, many per key (a key kind with a default
// equality: int32, an enumeration, an object, ...).
//
// Each key's entities are a set in the order added (adding an entity a
// second time under the same key changes nothing). GetEntities of a key
// without entities is an empty set. A null entity fails with
// NullReferenceError. The index shares ownership of its entities; the
// reference GetEntities hands out is valid until the index next changes.
// Main thread only: not synchronised.
#pragma once

#include <memory>

#include "engine/base/errors.h"
#include "engine/ecs/IEntity.h"
#include "engine/query/Dictionary.h"
#include "engine/query/HashSet.h"

namespace engine {

template <class K>
class EntityIndex {
 public:
  using Entities = HashSet<std::shared_ptr<IEntity>>;

  void Add(const K& key, std::shared_ptr<IEntity> entity) {
    if (!entity) throw NullReferenceError("null entity added to an entity index");
    if (Entities* entities = byKey_.Find(key)) {
      entities->Add(entity);
    } else {
      byKey_.Add(key, Entities{std::move(entity)});
    }
  }
  // Whether the entity was under key.
  bool Remove(const K& key, const std::shared_ptr<IEntity>& entity) {
    Entities* entities = byKey_.Find(key);
    if (entities == nullptr || !entities->Remove(entity)) return false;
    if (entities->empty()) byKey_.Remove(key);
    return true;
  }
  const Entities& GetEntities(const K& key) const {
    static const Entities none;
    const Entities* entities = byKey_.Find(key);
    return entities ? *entities : none;
  }

 private:
  Dictionary<K, Entities> byKey_;
};

}  // namespace engine
