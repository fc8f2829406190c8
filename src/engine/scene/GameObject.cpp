#include "engine/scene/GameObject.h"

#include <algorithm>
#include <map>

#include "engine/base/Log.h"
#include "engine/scene/internal/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

GameObject::GameObject(std::string name, int sceneHandle) : name_(std::move(name)), sceneHandle_(sceneHandle) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(Scene scene, std::string name) {
  return Lifecycle::NewObject(std::move(name), scene.handle());
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  active_ = active;
  if (active && sceneHandle_ != 0) Lifecycle::WakeActive(*this);
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_) return;
  if (parent) {
    if (parent->sceneHandle_ != sceneHandle_)
      throw ArgumentError("SetParent: \"" + parent->name_ + "\" is in another scene than \"" + name_ + "\"");
    for (const GameObject* o = parent; o; o = o->parent_)
      if (o == this) throw ArgumentError("SetParent: \"" + name_ + "\" cannot be its own ancestor");
  }
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (sceneHandle_ != 0) Lifecycle::WakeActive(*this);
}

Scene GameObject::scene() const { return Scene(sceneHandle_); }

Component* GameObject::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
  component->type_ = &type;
  component->gameObject_ = this;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  if (sceneHandle_ != 0 && alive() && activeInHierarchy()) {
    Lifecycle::Awake(*raw);
    Lifecycle::QueueStart(*raw);
  }
  return raw;
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.factory) throw NotSupportedError("component type " + type.DisplayName() + " has no factory");
  return Attach(type.factory(), type);
}

namespace {

class CopyMap final : public FieldContext {
 public:
  std::map<const Object*, Object*> map;
  GameObject* ObjectById(std::int64_t) const override { return nullptr; }
  Object* Map(Object* original) const override {
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
};

void CopyTree(const GameObject& original, GameObject* parent, std::vector<std::unique_ptr<GameObject>>& out,
              CopyMap& map, std::vector<Component*>& copies) {
  auto copy = Lifecycle::NewDetachedObject(original.name());
  copy->SetActive(original.activeSelf());
  map.map[&original] = copy.get();
  for (const auto& c : original.components()) {
    if (!c->alive()) continue;
    auto clone = c->type().clone(*c);
    Component* raw = Lifecycle::AttachClone(*copy, std::move(clone), c->type());
    map.map[c.get()] = raw;
    copies.push_back(raw);
  }
  GameObject* raw = copy.get();
  if (parent) raw->SetParent(parent);
  out.push_back(std::move(copy));
  for (const GameObject* child : original.children()) CopyTree(*child, raw, out, map, copies);
}

}  // namespace

GameObject* Instantiate(const GameObject& original) {
  if (!original.alive()) {
    Log::Error("Instantiate: the original object was destroyed");
    return nullptr;
  }
  std::vector<std::unique_ptr<GameObject>> objects;
  CopyMap map;
  std::vector<Component*> copies;
  try {
    CopyTree(original, nullptr, objects, map, copies);
  } catch (const std::exception& e) {
    Log::Error(std::string("Instantiate: cannot copy \"") + original.name() + "\": " + e.what());
    return nullptr;
  }
  for (Component* c : copies)
    for (const auto& field : c->type().fields)
      if (field.remap) field.remap(*c, map);
  GameObject* root = objects.front().get();
  Lifecycle::AddToScene(original.scene().handle(), std::move(objects));
  Lifecycle::WakeActive(*root);
  return root;
}

void Destroy(GameObject* object) {
  if (!object) return;
  Lifecycle::DestroyObject(*object);
  Lifecycle::FreeGraveyardIfIdle();
}

void Destroy(Component* component) {
  if (!component) return;
  Lifecycle::DestroyComponent(*component);
  Lifecycle::FreeGraveyardIfIdle();
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object || !object->alive()) return;
  GameObject* root = object;
  while (root->parent()) root = root->parent();
  Lifecycle::MoveToKeepAlive(*root);
}

namespace detail {

void ForEachComponent(const std::function<void(Component&)>& visit) {
  auto& w = World::Get();
  auto visitScene = [&](SceneData& s) {
    for (auto& o : s.objects) {
      if (!o->alive()) continue;
      for (auto& c : o->components())
        if (c->alive()) visit(*c);
    }
  };
  for (auto& s : w.scenes) visitScene(*s);
  if (w.keepAlive) visitScene(*w.keepAlive);
}

}  // namespace detail
}  // namespace engine
