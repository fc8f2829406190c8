// IEntity: what every entity of the entity-component framework offers.
// Entities are shared objects: indexes and game code hold them by
// std::shared_ptr<IEntity>, and as an ObjectRef made with
// ObjectRef::FromShared<IEntity>(entity) (identity equality).
#pragma once

#include <cstdint>

namespace engine {

class IEntity {
 public:
  virtual ~IEntity() = default;
  // The entity's id, fixed when it is made.
  virtual std::int32_t Id() const = 0;
};

}  // namespace engine
