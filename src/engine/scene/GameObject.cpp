/*
 * Maintains the object hierarchy and copies, moves and destroys parts of it, leaving scene
 * membership and waking to ObjectTree. Changes to a parent or active flag refresh the cached
 * hierarchy flags before components wake, so waking sees current values. Instantiate works in
 * stages: it builds detached copies, repoints their references, adds them to the scene and only
 * then wakes them, so a failed copy never reaches the scene.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <map>

#include "engine/base/Log.h"
#include "engine/scene/internal/ObjectTree.h"

namespace engine {

using detail::ObjectTree;

GameObject::GameObject(std::string name, int sceneHandle) : name_(std::move(name)), sceneHandle_(sceneHandle) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(Scene scene, std::string name) {
  return ObjectTree::NewObject(std::move(name), scene.handle());
}

void GameObject::RefreshActiveInHierarchy() {
  // An explicit stack: a hierarchy may be far deeper than the call stack.
  std::vector<GameObject*> pending{this};
  while (!pending.empty()) {
    GameObject* o = pending.back();
    pending.pop_back();
    // The parent's cached flag is enough, because a node's children are pushed only after its own
    // flag is set. An inactive P above an active C gives C false.
    o->activeInHierarchy_ = o->active_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    pending.insert(pending.end(), o->children_.begin(), o->children_.end());
  }
}

void GameObject::SetActive(bool active) {
  if (active != active_) {
    active_ = active;
    RefreshActiveInHierarchy();
  }
  // Stands outside the change test, so activating an already active object still asks for a wake.
  if (active && sceneHandle_ != 0) ObjectTree::WakeActive(*this);
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_) return;
  if (parent) {
    if (parent->sceneHandle_ != sceneHandle_)
      throw ArgumentError("SetParent: \"" + parent->name_ + "\" is in another scene than \"" + name_ + "\"");
    // The walk starts at the new parent itself, which also catches an object set as its own
    // parent. With A above B above C, A.SetParent(C) visits C, B, A and throws before anything has
    // changed.
    for (const GameObject* o = parent; o; o = o->parent_)
      if (o == this) throw ArgumentError("SetParent: \"" + name_ + "\" cannot be its own ancestor");
  }
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  RefreshActiveInHierarchy();
  if (sceneHandle_ != 0) ObjectTree::WakeActive(*this);
}

Scene GameObject::scene() const { return Scene(sceneHandle_); }

Component* GameObject::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
  Component* raw = ObjectTree::Attach(*this, std::move(component), type);
  if (sceneHandle_ != 0 && alive() && activeInHierarchy()) ObjectTree::Wake(*raw);
  return raw;
}

Component* GameObject::AddComponent(const ComponentType& type) { return Attach(type.Create(), type); }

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

// Copies depth first, parents before children (the order of `out`), with an
// explicit stack: a hierarchy may be far deeper than the call stack.
void CopyTree(const GameObject& original, std::vector<std::unique_ptr<GameObject>>& out, CopyMap& map,
              std::vector<Component*>& copies) {
  std::vector<GameObject*> parents;
  std::vector<std::pair<const GameObject*, GameObject*>> pending{{&original, nullptr}};
  while (!pending.empty()) {
    auto [from, parent] = pending.back();
    pending.pop_back();
    auto copy = ObjectTree::NewDetachedObject(from->name());
    copy->SetActive(from->activeSelf());
    map.map[from] = copy.get();
    for (const auto& c : from->components()) {
      if (!c->alive()) continue;
      Component* raw = ObjectTree::Attach(*copy, c->type().Clone(*c), c->type());
      map.map[c.get()] = raw;
      copies.push_back(raw);
    }
    // Pushed in reverse because the stack pops the last entry first: children a, b go in as b, a,
    // so a and its whole subtree are copied before b.
    for (auto child = from->children().rbegin(); child != from->children().rend(); ++child)
      pending.emplace_back(*child, copy.get());
    out.push_back(std::move(copy));
    parents.push_back(parent);
  }
  ObjectTree::LinkDetached(out, parents);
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
    CopyTree(original, objects, map, copies);
  } catch (const std::exception& e) {
    Log::Error(std::string("Instantiate: cannot copy \"") + original.name() + "\": " + e.what());
    return nullptr;
  }
  // Runs after the whole tree is copied, because a field may refer to an object visited later; a
  // reference out of the tree keeps its target.
  for (Component* c : copies)
    for (const auto& field : c->type().fields)
      if (field.remap) field.remap(*c, map);
  // The root is copied first, so it is at the front; the pointer is taken before the list is moved
  // away.
  GameObject* root = objects.front().get();
  ObjectTree::AddToScene(original.scene().handle(), std::move(objects));
  ObjectTree::WakeActive(*root);
  return root;
}

void Destroy(GameObject* object) {
  if (!object) return;
  ObjectTree::DestroyObject(*object);
  // Freeing waits while a callback is running, so a component can destroy its own object from
  // inside one.
  ObjectTree::FreeDestroyedIfIdle();
}

void Destroy(Component* component) {
  if (!component) return;
  ObjectTree::DestroyComponent(*component);
  ObjectTree::FreeDestroyedIfIdle();
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object || !object->alive()) return;
  GameObject* root = object;
  while (root->parent()) root = root->parent();
  // The whole hierarchy moves, since a parent and its children must share a scene.
  ObjectTree::MoveToKeepAlive(*root);
}

namespace detail {

void ForEachComponent(const std::function<void(Component&)>& visit) { ObjectTree::ForEachComponent(visit); }

}  // namespace detail
}  // namespace engine
