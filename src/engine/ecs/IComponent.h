// IComponent: the interface of the entity-component framework's components,
// the data an Entity holds. Components are shared objects (std::shared_ptr).
#pragma once

namespace engine {

class IComponent {
 public:
  virtual ~IComponent() = default;
};

}  // namespace engine
