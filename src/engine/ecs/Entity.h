// Entity: the entity-component framework's concrete entity: an id and the
// components added to it, in the order added.
//
// The entity shares ownership of its components. Adding a null component
// fails with NullReferenceError. Main thread only: not synchronised.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/errors.h"
#include "engine/ecs/IComponent.h"
#include "engine/ecs/IEntity.h"

namespace engine {

class Entity final : public IEntity {
 public:
  explicit Entity(std::int32_t id) : id_(id) {}

  std::int32_t Id() const override { return id_; }

  void AddComponent(std::shared_ptr<IComponent> component) {
    if (!component) throw NullReferenceError("null component added to an entity");
    components_.push_back(std::move(component));
  }
  // Whether the component was held.
  bool RemoveComponent(const IComponent* component) {
    return std::erase_if(components_, [&](const auto& c) { return c.get() == component; }) > 0;
  }
  // The first component of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> GetComponent() const {
    for (const auto& c : components_) {
      if (auto typed = std::dynamic_pointer_cast<T>(c)) return typed;
    }
    return nullptr;
  }
  const std::vector<std::shared_ptr<IComponent>>& Components() const noexcept { return components_; }

 private:
  std::int32_t id_;
  std::vector<std::shared_ptr<IComponent>> components_;
};

}  // namespace engine
