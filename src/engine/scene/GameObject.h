// GameObject: a named node of a scene that carries components.
//
// Ownership: the scene that holds an object owns it and its components; you
// get raw pointers, valid until the object is destroyed (hold a Ptr<T> across
// frames). Objects form a hierarchy: an object is active in the hierarchy
// when it and all its ancestors are active, and only then do its components
// wake and start. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace detail {
class ObjectTree;
}

class GameObject final : public Object {
 public:
  // Creates an empty, active root object in `scene` (a loaded scene or the
  // keep-alive scene). Throws ArgumentError for an invalid scene.
  static GameObject* Create(Scene scene, std::string name);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return active_; }
  // Kept up to date on every change of an active flag or a parent, so that
  // asking costs nothing however deep the object sits.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating wakes (and queues the start of) components that have not
  // woken yet because the object was inactive.
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Re-parents within the same scene; null makes the object a root. Throws
  // ArgumentError for a parent in another scene or one that would make a cycle.
  void SetParent(GameObject* parent);

  Scene scene() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Adds a new component; it wakes at once when the object is active in the
  // hierarchy and starts in the next start phase.
  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(Attach(std::unique_ptr<Component>(new T()), ComponentTypes::Of<T>()));
  }
  // Adds a component of a registered type by its factory.
  Component* AddComponent(const ComponentType& type);

  // The first component of type T (or derived from it), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
    return nullptr;
  }

 private:
  // The object tree keeps the hierarchy's bookkeeping and makes objects.
  friend class detail::ObjectTree;
  GameObject(std::string name, int sceneHandle);
  Component* Attach(std::unique_ptr<Component> component, const ComponentType& type);
  // Recomputes activeInHierarchy of this object and everything below it.
  void RefreshActiveInHierarchy();

  std::string name_;
  bool active_ = true;
  bool activeInHierarchy_ = true;
  int sceneHandle_ = 0;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Copies `original` and its children into the original's scene, as a new
// root object with the same active flag: every component is copied by its
// type (ComponentType::Clone: the registered fields only), and references
// inside the copied hierarchy are repointed to the copies. Active copies wake at once and start in the next start phase.
// Returns null (and logs an error) when a component cannot be copied.
GameObject* Instantiate(const GameObject& original);

// Destroys the object with its children and components (OnDestroy of each
// component that woke; their routines are abandoned). References read as
// null at once; memory is freed once no engine callback is running. Safe on
// an already destroyed object (nothing happens).
void Destroy(GameObject* object);
void Destroy(Component* component);

// Moves the root of `object`'s hierarchy into the keep-alive scene, so that
// it survives every scene change; nothing happens when it is already there.
void DontDestroyOnLoad(GameObject* object);

// Every alive component of type T in the loaded scenes (load order), then in
// the keep-alive scene; objects in creation order.
template <class T>
std::vector<T*> FindComponents();

namespace detail {
void ForEachComponent(const std::function<void(Component&)>& visit);
}  // namespace detail

template <class T>
std::vector<T*> FindComponents() {
  std::vector<T*> found;
  detail::ForEachComponent([&](Component& c) {
    if (auto* t = dynamic_cast<T*>(&c)) found.push_back(t);
  });
  return found;
}

}  // namespace engine
