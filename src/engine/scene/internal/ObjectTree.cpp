/*
 * Owns the loaded scenes, the keep-alive scene and their objects, and takes components through
 * Awake, Start and OnDestroy. Wake runs Awake at once and queues Start for RunPendingStarts, while
 * Commit does both itself for a newly built scene. Destruction marks first, so references read as
 * null, then calls OnDestroy, then moves the memory to a graveyard. FreeDestroyedIfIdle empties
 * the graveyards once no callback runs, so code can finish running inside an object it has just
 * destroyed.
 */
#include "engine/scene/internal/ObjectTree.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/errors.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneFrame.h"
#include "engine/scene/internal/Callbacks.h"
#include "engine/scene/internal/RoutineRunner.h"

namespace engine::detail {
namespace {

struct Tree {
  std::vector<std::unique_ptr<SceneData>> scenes;  // loaded, load order
  std::unique_ptr<SceneData> keepAlive;
  // Shared by loaded scenes and the keep-alive scene and not reset when scenes close, so handles
  // do not repeat; 0 is left to mean no scene.
  int nextSceneHandle = 1;
  std::vector<Ptr<Component>> pendingStart;
  std::vector<std::unique_ptr<GameObject>> graveyard;
  std::vector<std::unique_ptr<Component>> componentGraveyard;
};

Tree& TheTree() {
  // Never destroyed: components may still be alive when the process exits.
  static Tree* tree = new Tree;
  return *tree;
}

// The object and everything below it, depth first, parents before children.
void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  std::vector<GameObject*> pending{&object};
  while (!pending.empty()) {
    GameObject* o = pending.back();
    pending.pop_back();
    out.push_back(o);
    // Pushed in reverse so that the first child is popped first. For A with children B and C, and
    // D under B, the output is A, B, D, C.
    pending.insert(pending.end(), o->children().rbegin(), o->children().rend());
  }
}

// Moves the entries of `objects` out of the list into `to`, in the order of
// `objects`; those absent from the list are skipped. One pass over the list.
void MoveEntries(std::vector<std::unique_ptr<GameObject>>& from, const std::vector<GameObject*>& objects,
                 std::vector<std::unique_ptr<GameObject>>& to) {
  std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> taken;
  for (GameObject* o : objects) taken.emplace(o, nullptr);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (auto it = taken.find(from[i].get()); it != taken.end())
      it->second = std::move(from[i]);
    else {
      // Slot kept was emptied earlier whenever kept differs from i. Taking d and b from a, b, c, d
      // leaves a, c in the list and appends d, b to the target.
      if (kept != i) from[kept] = std::move(from[i]);
      ++kept;
    }
  }
  from.resize(kept);
  for (GameObject* o : objects)
    if (auto& entry = taken[o]) to.push_back(std::move(entry));
}

}  // namespace

const std::vector<std::unique_ptr<SceneData>>& ObjectTree::Scenes() { return TheTree().scenes; }

SceneData* ObjectTree::FindScene(int handle) {
  if (SceneData* loaded = FindLoadedScene(handle)) return loaded;
  auto& keepAlive = TheTree().keepAlive;
  return keepAlive && handle != 0 && keepAlive->handle == handle ? keepAlive.get() : nullptr;
}

SceneData* ObjectTree::FindLoadedScene(int handle) {
  if (handle == 0) return nullptr;
  for (auto& s : TheTree().scenes)
    if (s->handle == handle) return s.get();
  return nullptr;
}

SceneData& ObjectTree::KeepAlive() {
  auto& t = TheTree();
  if (!t.keepAlive) {
    t.keepAlive = std::make_unique<SceneData>();
    t.keepAlive->handle = t.nextSceneHandle++;
    t.keepAlive->name = "DontDestroyOnLoad";
  }
  return *t.keepAlive;
}

SceneData& ObjectTree::AddScene(std::string name) {
  auto& t = TheTree();
  auto scene = std::make_unique<SceneData>();
  scene->handle = t.nextSceneHandle++;
  scene->name = std::move(name);
  SceneData& ref = *scene;
  t.scenes.push_back(std::move(scene));
  return ref;
}

void ObjectTree::UnloadScene(SceneData& scene) {
  // The scene stays listed while it closes, so its OnDestroy steps can still find it by handle.
  CloseScene(scene);
  std::erase_if(TheTree().scenes, [&](const std::unique_ptr<SceneData>& s) { return s.get() == &scene; });
}

void ObjectTree::CloseLoadedScenes() {
  // Taken off the list first: OnDestroy steps no longer find these scenes, and a scene they add
  // lands in the fresh list and stays open.
  auto closing = std::move(TheTree().scenes);
  TheTree().scenes.clear();
  for (auto& s : closing) CloseScene(*s);
}

void ObjectTree::CloseAll() {
  auto& t = TheTree();
  // Repeats because an OnDestroy step may add a scene. Each round closes the last loaded scene
  // first.
  while (!t.scenes.empty()) {
    auto closing = std::move(t.scenes);
    t.scenes.clear();
    for (auto it = closing.rbegin(); it != closing.rend(); ++it) CloseScene(**it);
  }
  if (t.keepAlive) {
    CloseScene(*t.keepAlive);
    t.keepAlive.reset();
  }
  t.pendingStart.clear();
}

GameObject* ObjectTree::NewObject(std::string name, int sceneHandle) {
  SceneData* scene = FindScene(sceneHandle);
  if (!scene) throw ArgumentError("cannot create object \"" + name + "\": the scene is not loaded");
  auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), sceneHandle));
  GameObject* raw = object.get();
  scene->objects.push_back(std::move(object));
  return raw;
}

std::unique_ptr<GameObject> ObjectTree::NewDetachedObject(std::string name) {
  // Handle 0 names no scene, so the caller is the sole owner until Commit or AddToScene.
  return std::unique_ptr<GameObject>(new GameObject(std::move(name), 0));
}

void ObjectTree::LinkDetached(const std::vector<std::unique_ptr<GameObject>>& objects,
                              const std::vector<GameObject*>& parents) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    GameObject* parent = parents[i];
    if (!parent) continue;
    objects[i]->parent_ = parent;
    parent->children_.push_back(objects[i].get());
  }
  for (const auto& o : objects)
    if (!o->parent_) o->RefreshActiveInHierarchy();
}

Component* ObjectTree::Attach(GameObject& object, std::unique_ptr<Component> component, const ComponentType& type) {
  component->type_ = &type;
  component->gameObject_ = &object;
  Component* raw = component.get();
  object.components_.push_back(std::move(component));
  return raw;
}

void ObjectTree::Commit(SceneData& scene, std::vector<std::unique_ptr<GameObject>> objects) {
  // A separate list of raw pointers, since Awake steps may change scene.objects during the walk.
  // Destroyed objects wait in the graveyard meanwhile, so the pointers remain usable.
  std::vector<GameObject*> order;
  for (auto& o : objects) {
    o->sceneHandle_ = scene.handle;
    order.push_back(o.get());
    scene.objects.push_back(std::move(o));
  }
  // Awake of every active component of the scene, in file order, then Start.
  std::vector<Ptr<Component>> woken;
  for (GameObject* o : order) {
    if (!o->alive() || !o->activeInHierarchy()) continue;
    // Indexed with the size read each time, because an Awake step may add components and
    // reallocate the list.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.awoken_ || c.destroyed_) continue;
      Awake(c);
      // Held as Ptr so that a component destroyed by a later Awake reads as null in the Start
      // loop.
      woken.emplace_back(&c);
    }
  }
  // One that became inactive meanwhile starts when it is activated again.
  for (auto& p : woken)
    if (Component* c = p.get())
      if (c->gameObject_->activeInHierarchy()) Start(*c);
}

// Unlike Commit, this wakes nothing. If the scene has gone, the objects go to the keep-alive scene
// instead of being lost.
void ObjectTree::AddToScene(int sceneHandle, std::vector<std::unique_ptr<GameObject>> objects) {
  SceneData* scene = FindScene(sceneHandle);
  if (!scene) scene = &KeepAlive();
  for (auto& o : objects) {
    o->sceneHandle_ = scene->handle;
    scene->objects.push_back(std::move(o));
  }
}

void ObjectTree::MoveToKeepAlive(GameObject& root) {
  SceneData& keep = KeepAlive();
  SceneData* from = FindScene(root.sceneHandle_);
  if (from == &keep) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  // Children move too, because a scene's list owns objects at every depth, not just roots.
  if (from) MoveEntries(from->objects, subtree, keep.objects);
  for (GameObject* o : subtree) o->sceneHandle_ = keep.handle;
}

void ObjectTree::Awake(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  // Set before the call, so a nested request returns at once and an Awake that throws is not run
  // again.
  c.awoken_ = true;
  scene::RunCallback([&] { c.Awake(); });
}

void ObjectTree::Start(Component& c) {
  if (!c.awoken_ || c.started_ || c.destroyed_) return;
  c.started_ = true;
  scene::RunCallback([&] { c.Start(); });
}

void ObjectTree::OnDestroy(Component& c) {
  if (!c.awoken_) return;
  scene::RunCallback([&] { c.OnDestroy(); });
}

void ObjectTree::QueueStart(Component& c) {
  if (c.started_ || c.destroyed_) return;
  TheTree().pendingStart.emplace_back(&c);
}

void ObjectTree::Wake(Component& component) {
  Awake(component);
  QueueStart(component);
}

void ObjectTree::WakeActive(GameObject& object) {
  // Depth first, parents before children. Awake steps may change the tree
  // meanwhile, so each object and each child list is read when reached.
  struct Visit {
    GameObject* object;
    std::size_t nextChild;
  };
  std::vector<Visit> pending;
  auto enter = [&pending](GameObject& o) {
    if (!o.alive() || !o.activeInHierarchy()) return;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.destroyed_) continue;
      Wake(c);
    }
    pending.push_back({&o, 0});
  };
  enter(object);
  while (!pending.empty()) {
    Visit& top = pending.back();
    if (top.nextChild >= top.object->children_.size()) {
      pending.pop_back();
      continue;
    }
    // The index moves on before the call, and top must not be used after it: enter may push to
    // pending and move its storage.
    enter(*top.object->children_[top.nextChild++]);
  }
}

bool ObjectTree::HasPendingStarts() { return !TheTree().pendingStart.empty(); }

void ObjectTree::RunPendingStarts() {
  auto& t = TheTree();
  while (!t.pendingStart.empty()) {
    // A Start step may queue more; those go into the emptied list and run in the next round of
    // this same call.
    auto batch = std::move(t.pendingStart);
    t.pendingStart.clear();
    for (auto& p : batch)
      if (Component* c = p.get())
        if (c->gameObject_ && c->gameObject_->activeInHierarchy()) Start(*c);
  }
}

void ObjectTree::EndLives(const std::vector<GameObject*>& objects) {
  // Every reference reads as null before the first OnDestroy runs.
  for (GameObject* o : objects) {
    MarkDestroyed(*o);
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      MarkDestroyed(*c);
      RoutineRunner::Abandon(*c);
    }
  }
  CallbackScope scope;  // keeps memory alive through the OnDestroy calls
  for (GameObject* o : objects)
    for (std::size_t i = 0; i < o->components_.size(); ++i) OnDestroy(*o->components_[i]);
}

void ObjectTree::DestroyObject(GameObject& object) {
  if (!object.alive()) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  EndLives(subtree);
  // Just the top of the subtree is unlinked; links below it stay, as the whole subtree goes to the
  // graveyard together.
  if (GameObject* parent = object.parent_) std::erase(parent->children_, &object);
  object.parent_ = nullptr;
  object.RefreshActiveInHierarchy();
  // Finds nothing when the scene is already off the list, as in CloseLoadedScenes; CloseScene then
  // moves the objects to the graveyard itself.
  if (SceneData* scene = FindScene(object.sceneHandle_)) MoveEntries(scene->objects, subtree, TheTree().graveyard);
}

void ObjectTree::DestroyComponent(Component& c) {
  // Also stops an OnDestroy step that destroys its own component from recursing.
  if (c.destroyed_) return;
  c.destroyed_ = true;
  MarkDestroyed(c);
  RoutineRunner::Abandon(c);
  {
    CallbackScope scope;
    OnDestroy(c);
  }
  if (GameObject* o = c.gameObject_) {
    auto& list = o->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != list.end()) {
      TheTree().componentGraveyard.push_back(std::move(*it));
      list.erase(it);
    }
  }
}

void ObjectTree::CloseScene(SceneData& scene) {
  std::vector<GameObject*> all;
  for (auto& o : scene.objects)
    if (o->alive()) all.push_back(o.get());
  EndLives(all);
  // Objects made by OnDestroy steps inside this scene go with it.
  auto& t = TheTree();
  // Repeats until no OnDestroy step has added another object. One still alive here was created
  // during the closing, so it ends now; DestroyObject does not find it in the emptied list, and
  // the push after it hands it to the graveyard.
  while (!scene.objects.empty()) {
    auto objects = std::move(scene.objects);
    scene.objects.clear();
    for (auto& o : objects) {
      if (o->alive()) DestroyObject(*o);
      t.graveyard.push_back(std::move(o));
    }
  }
}

void ObjectTree::FreeDestroyedIfIdle() {
  auto& t = TheTree();
  if (scene::InCallback()) return;
  // Destructors may send more to the graveyards, so this loops until both stay empty. Moving the
  // lists into locals lets them append without touching a vector that is being cleared.
  while (!t.graveyard.empty() || !t.componentGraveyard.empty()) {
    auto objects = std::move(t.graveyard);
    auto components = std::move(t.componentGraveyard);
    t.graveyard.clear();
    t.componentGraveyard.clear();
  }
}

// visit runs inside loops over the live lists, so it must not add or remove scenes, objects or
// components.
void ObjectTree::ForEachComponent(const std::function<void(Component&)>& visit) {
  auto& t = TheTree();
  auto visitScene = [&](SceneData& s) {
    for (auto& o : s.objects) {
      if (!o->alive()) continue;
      for (auto& c : o->components())
        if (c->alive()) visit(*c);
    }
  };
  for (auto& s : t.scenes) visitScene(*s);
  if (t.keepAlive) visitScene(*t.keepAlive);
}

}  // namespace engine::detail
