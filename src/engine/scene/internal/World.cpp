/*
 * Runs the scenes, components and routines held in one shared World. ProcessSceneRequests builds
 * the objects of a scene and hands them to Commit, which takes their components through Awake and
 * Start. Ending a life has two stages: references are cleared and OnDestroy runs, then the memory
 * waits in a graveyard. Component steps and routine resumes are counted in callbackDepth, and
 * FreeGraveyardIfIdle frees nothing unless that count is zero, so a component can be destroyed
 * inside its own callback.
 */
#include "engine/scene/internal/World.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneSources.h"

namespace engine::detail {
namespace {

// Counts one running callback for the lifetime of the object. Scopes nest, for example when an
// Awake destroys another object and OnDestroy runs inside it, and the graveyard is held until the
// outermost one ends.
struct Depth {
  Depth() { ++World::Get().callbackDepth; }
  ~Depth() { --World::Get().callbackDepth; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
};

void LogCurrentException() {
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch block; with
    // none active, a bare throw terminates the process.
    throw;
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("unknown exception");
  }
}

// Appends the object and then its descendants, depth first, so a parent comes before its children.
// The recursion goes as deep as the hierarchy.
void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (GameObject* child : object.children()) CollectSubtree(*child, out);
}

// The scene text and a label for messages, or nothing when the name is unknown.
struct SceneText {
  std::string text;
  std::string label;
};

std::optional<SceneText> FindSceneText(const std::string& name, std::string& missingWhere) {
  namespace fs = std::filesystem;
  auto path = fs::path(Application::dataPath()) / "Scenes" / (name + ".scene.json");
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in.good() && !in.eof()) return SceneText{"", path.string()};
    return SceneText{buffer.str(), path.string()};
  }
  if (auto text = scene_sources::Find(name)) return SceneText{*text, "scene bundle entry " + name};
  missingWhere = path.string();
  return std::nullopt;
}

}  // namespace

World& World::Get() {
  // Never destroyed: components may still be alive when the process exits.
  static World* world = new World;
  return *world;
}

// Logs an exception of the step and lets it go no further, so one failing component does not stop
// the steps of the others.
void Lifecycle::Guarded(const std::function<void()>& fn) {
  Depth depth;
  try {
    fn();
  } catch (...) {
    LogCurrentException();
  }
}

void Lifecycle::Awake(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  // Set before the call: a nested attempt to wake the component returns at once, and an Awake that
  // throws is not tried again.
  c.awoken_ = true;
  Guarded([&] { c.Awake(); });
}

void Lifecycle::Start(Component& c) {
  if (!c.awoken_ || c.started_ || c.destroyed_) return;
  c.started_ = true;
  Guarded([&] { c.Start(); });
}

void Lifecycle::OnDestroy(Component& c) {
  // A component that never woke gets no OnDestroy. The destroyed_ flag is not tested because the
  // callers set it beforehand.
  if (!c.awoken_) return;
  Guarded([&] { c.OnDestroy(); });
}

SceneData* Lifecycle::FindScene(int handle) {
  auto& w = World::Get();
  // Handle 0 means no scene; detached objects carry it.
  if (handle == 0) return nullptr;
  for (auto& s : w.scenes)
    if (s->handle == handle) return s.get();
  if (w.keepAlive && w.keepAlive->handle == handle) return w.keepAlive.get();
  return nullptr;
}

SceneData& Lifecycle::KeepAlive() {
  auto& w = World::Get();
  if (!w.keepAlive) {
    w.keepAlive = std::make_unique<SceneData>();
    // Drawn from the same counter as the handles of loaded scenes, so the two do not share a
    // number.
    w.keepAlive->handle = w.nextSceneHandle++;
    w.keepAlive->name = "DontDestroyOnLoad";
  }
  return *w.keepAlive;
}

// A component can be queued twice, as when WakeActive runs twice before the start phase; started_
// makes the second Start do nothing.
void Lifecycle::QueueStart(Component& c) {
  if (c.started_ || c.destroyed_) return;
  World::Get().pendingStart.emplace_back(&c);
}

void Lifecycle::WakeActive(GameObject& object) {
  if (!object.alive() || !object.activeInHierarchy()) return;
  // Indexed, with the size read each round, because an Awake may attach components and so
  // reallocate the list.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    Awake(c);
    QueueStart(c);
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) WakeActive(*object.children_[i]);
}

// Places every object in the scene before the first Awake, so a step can find objects that come
// later in the list. With one component each on A and B the order is A.Awake, B.Awake, A.Start,
// B.Start.
void Lifecycle::Commit(SceneData& scene, std::vector<std::unique_ptr<GameObject>> objects) {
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
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.awoken_ || c.destroyed_) continue;
      Awake(c);
      woken.emplace_back(&c);
    }
  }
  // One that became inactive meanwhile starts when it is activated again.
  for (auto& p : woken)
    if (Component* c = p.get())
      if (c->gameObject_->activeInHierarchy()) Start(*c);
}

void Lifecycle::RunPendingStarts() {
  auto& w = World::Get();
  // A Start may queue more components; they form the next batch, and the call returns once a round
  // adds none. A component whose object is inactive leaves the queue unstarted, and WakeActive can
  // queue it again.
  while (!w.pendingStart.empty()) {
    auto batch = std::move(w.pendingStart);
    w.pendingStart.clear();
    for (auto& p : batch)
      if (Component* c = p.get())
        if (c->gameObject_ && c->gameObject_->activeInHierarchy()) Start(*c);
  }
}

void Lifecycle::FreeGraveyardIfIdle() {
  auto& w = World::Get();
  if (w.callbackDepth != 0) return;
  while (!w.graveyard.empty() || !w.componentGraveyard.empty()) {
    // Moved into locals, which are freed at the end of each round. Destructors that destroy
    // further objects then fill the emptied members, not a vector that is being cleared, and the
    // loop goes round again.
    auto objects = std::move(w.graveyard);
    auto components = std::move(w.componentGraveyard);
    w.graveyard.clear();
    w.componentGraveyard.clear();
  }
}

// Marks the component's routines dead first and destroys their frames afterwards, since
// destructors in a frame may change the routine list. A running body keeps its handle, and Resume
// destroys it when control comes back.
void Lifecycle::AbandonRoutines(Component& c) {
  if (c.routineCount_ == 0) return;
  auto& w = World::Get();
  std::vector<Routine::Handle> toDestroy;
  for (std::size_t i = 0; i < w.routines.size(); ++i) {
    RoutineRecord& r = *w.routines[i];
    if (r.dead || r.owner != &c) continue;
    r.dead = true;
    r.owner = nullptr;
    --c.routineCount_;
    if (!r.running) toDestroy.push_back(std::exchange(r.handle, {}));
  }
  // Destroying a frame runs destructors that may call back into the engine.
  Depth depth;
  for (auto h : toDestroy) h.destroy();
}

// Ends a whole group together, so an OnDestroy step finds the other objects of the group already
// destroyed, whatever the order.
void Lifecycle::EndLives(const std::vector<GameObject*>& objects) {
  // Every reference reads as null before the first OnDestroy runs.
  for (GameObject* o : objects) {
    MarkDestroyed(*o);
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      MarkDestroyed(*c);
      AbandonRoutines(*c);
    }
  }
  Depth depth;  // keeps memory alive through the OnDestroy calls
  for (GameObject* o : objects)
    for (std::size_t i = 0; i < o->components_.size(); ++i) OnDestroy(*o->components_[i]);
}

void Lifecycle::DestroyObject(GameObject& object) {
  if (!object.alive()) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  EndLives(subtree);
  // Unlinked after EndLives, so the hierarchy is still in place while OnDestroy steps run. Links
  // inside the subtree stay.
  if (GameObject* parent = object.parent_) std::erase(parent->children_, &object);
  object.parent_ = nullptr;
  // A detached object has handle 0 and finds no scene here; it stays with its owner.
  if (SceneData* scene = FindScene(object.sceneHandle_)) {
    auto& w = World::Get();
    for (GameObject* o : subtree) {
      auto it = std::find_if(scene->objects.begin(), scene->objects.end(),
                             [o](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
      if (it != scene->objects.end()) {
        w.graveyard.push_back(std::move(*it));
        scene->objects.erase(it);
      }
    }
  }
}

void Lifecycle::DestroyComponent(Component& c) {
  if (c.destroyed_) return;
  // Marked before OnDestroy, so a step that destroys its own component again returns at the check
  // above.
  c.destroyed_ = true;
  MarkDestroyed(c);
  AbandonRoutines(c);
  {
    Depth depth;
    OnDestroy(c);
  }
  if (GameObject* o = c.gameObject_) {
    auto& list = o->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != list.end()) {
      World::Get().componentGraveyard.push_back(std::move(*it));
      list.erase(it);
    }
  }
}

void Lifecycle::CloseScene(SceneData& scene) {
  std::vector<GameObject*> all;
  for (auto& o : scene.objects)
    if (o->alive()) all.push_back(o.get());
  EndLives(all);
  // Objects made by OnDestroy steps inside this scene go with it.
  auto& w = World::Get();
  while (!scene.objects.empty()) {
    auto objects = std::move(scene.objects);
    scene.objects.clear();
    for (auto& o : objects) {
      // DestroyObject does not find the object in the emptied scene.objects, so ownership stays
      // here until the next line moves it to the graveyard.
      if (o->alive()) DestroyObject(*o);
      w.graveyard.push_back(std::move(o));
    }
  }
}

void Lifecycle::Resume(RoutineRecord& r) {
  auto& w = World::Get();
  r.running = true;
  {
    Depth depth;
    r.handle.resume();
  }
  r.running = false;
  auto& promise = r.handle.promise();
  bool failed = static_cast<bool>(promise.error);
  if (failed) {
    try {
      std::rethrow_exception(promise.error);
    } catch (...) {
      LogCurrentException();
    }
  }
  // Holds also for a routine abandoned during its own step: AbandonRoutines has cleared the owner
  // by then, so the count is not lowered twice.
  if (failed || r.handle.done() || r.dead) {
    if (r.owner) --r.owner->routineCount_;
    r.owner = nullptr;
    r.dead = true;
    auto h = std::exchange(r.handle, {});
    Depth depth;
    h.destroy();
    return;
  }
  r.suspendedFrame = w.frame;
}

void Lifecycle::ResumeRoutines() {
  auto& w = World::Get();
  // Routines started during the pass lie past n and are left out. One that suspended in frame 7 is
  // skipped while w.frame is 7 and considered from 8 on.
  std::size_t n = w.routines.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineRecord& r = *w.routines[i];
    if (r.dead || r.running || r.suspendedFrame >= w.frame) continue;
    auto& promise = r.handle.promise();
    if (promise.waitFn && !promise.waitFn(promise.waitObj)) continue;
    promise.waitFn = nullptr;
    promise.waitObj = nullptr;
    Resume(r);
  }
  std::erase_if(w.routines, [](const std::unique_ptr<RoutineRecord>& r) { return r->dead && !r->running && !r->handle; });
}

GameObject* Lifecycle::NewObject(std::string name, int sceneHandle) {
  SceneData* scene = FindScene(sceneHandle);
  if (!scene) throw ArgumentError("cannot create object \"" + name + "\": the scene is not loaded");
  auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), sceneHandle));
  GameObject* raw = object.get();
  scene->objects.push_back(std::move(object));
  return raw;
}

std::unique_ptr<GameObject> Lifecycle::NewDetachedObject(std::string name) {
  return std::unique_ptr<GameObject>(new GameObject(std::move(name), 0));
}

// Creates the component through its type's factory and links it to the object. It stays asleep
// until a later step such as Commit or WakeActive reaches it.
Component* Lifecycle::AttachDetached(GameObject& object, const ComponentType& type) {
  if (!type.factory) throw NotSupportedError("component type " + type.DisplayName() + " has no factory");
  auto c = type.factory();
  c->type_ = &type;
  c->gameObject_ = &object;
  Component* raw = c.get();
  object.components_.push_back(std::move(c));
  return raw;
}

Component* Lifecycle::AttachClone(GameObject& object, std::unique_ptr<Component> clone, const ComponentType& type) {
  clone->type_ = &type;
  clone->gameObject_ = &object;
  Component* raw = clone.get();
  object.components_.push_back(std::move(clone));
  return raw;
}

void Lifecycle::AddToScene(int sceneHandle, std::vector<std::unique_ptr<GameObject>> objects) {
  SceneData* scene = FindScene(sceneHandle);
  // An unknown handle, 0 included, sends the objects to the keep-alive scene, where NewObject
  // would throw.
  if (!scene) scene = &KeepAlive();
  for (auto& o : objects) {
    o->sceneHandle_ = scene->handle;
    scene->objects.push_back(std::move(o));
  }
}

// Moves ownership of the whole subtree, parents first; moving a unique_ptr leaves the object's
// address and its links unchanged.
void Lifecycle::MoveToKeepAlive(GameObject& root) {
  SceneData& keep = KeepAlive();
  SceneData* from = FindScene(root.sceneHandle_);
  if (from == &keep) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* o : subtree) {
    if (from) {
      auto it = std::find_if(from->objects.begin(), from->objects.end(),
                             [o](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
      if (it != from->objects.end()) {
        keep.objects.push_back(std::move(*it));
        from->objects.erase(it);
      }
    }
    o->sceneHandle_ = keep.handle;
  }
}

// Rewrites just the stored handles of the subtree; the scene lists that own the objects are
// untouched.
void Lifecycle::SetSceneHandle(GameObject& object, int handle) {
  object.sceneHandle_ = handle;
  for (GameObject* child : object.children_) SetSceneHandle(*child, handle);
}

void Lifecycle::ProcessSceneRequests() {
  auto& w = World::Get();
  auto requests = std::move(w.requests);
  w.requests.clear();
  for (auto& req : requests) {
    if (req.unload) {
      SceneData* scene = FindScene(req.target.handle());
      // The keep-alive scene has a handle but cannot be unloaded, so it gets the same answer as an
      // unknown scene.
      if (!scene || scene == w.keepAlive.get()) {
        Log::Error("SceneManager: cannot unload the scene: it is not loaded");
        req.state->failed = true;
        req.state->done = true;
        continue;
      }
      CloseScene(*scene);
      std::erase_if(w.scenes, [&](const std::unique_ptr<SceneData>& s) { return s.get() == scene; });
      req.state->done = true;
      continue;
    }
    std::string missingWhere;
    auto source = FindSceneText(req.name, missingWhere);
    if (!source) {
      Log::Error("SceneManager: scene \"" + req.name + "\" not found: no file " + missingWhere +
                 " and no open scene bundle has it");
      req.state->failed = true;
      req.state->done = true;
      continue;
    }
    std::vector<std::unique_ptr<GameObject>> objects;
    try {
      // Built before a scene closes, so text that does not build leaves the loaded scenes as they
      // were.
      objects = SceneFile::Build(source->text);
    } catch (const std::exception& e) {
      Log::Error("SceneManager: scene \"" + req.name + "\" not loaded: " + source->label + ": " + e.what());
      req.state->failed = true;
      req.state->done = true;
      continue;
    }
    if (req.mode == LoadSceneMode::Single) {
      // The list is emptied first, so OnDestroy steps no longer find the closing scenes by handle
      // and NewObject throws for them.
      auto closing = std::move(w.scenes);
      w.scenes.clear();
      for (auto& s : closing) CloseScene(*s);
    }
    auto scene = std::make_unique<SceneData>();
    scene->handle = w.nextSceneHandle++;
    scene->name = req.name;
    SceneData& ref = *scene;
    w.scenes.push_back(std::move(scene));
    req.state->scene = Scene(ref.handle);
    Commit(ref, std::move(objects));
    req.state->done = true;
  }
}

// Closes the loaded scenes, last loaded first, then the keep-alive scene, which may have received
// objects from the steps before. Operations of the cleared requests are not completed. The Depth
// scope holds destroyed memory until the routines are gone, and it must end before
// FreeGraveyardIfIdle, which would otherwise return at once.
void Lifecycle::Teardown() {
  auto& w = World::Get();
  w.requests.clear();
  {
    Depth depth;
    while (!w.scenes.empty()) {
      auto closing = std::move(w.scenes);
      w.scenes.clear();
      for (auto it = closing.rbegin(); it != closing.rend(); ++it) CloseScene(**it);
    }
    if (w.keepAlive) {
      CloseScene(*w.keepAlive);
      w.keepAlive.reset();
    }
    // Routines of components that were never in a scene.
    for (std::size_t i = 0; i < w.routines.size(); ++i) {
      RoutineRecord& r = *w.routines[i];
      if (r.dead || !r.handle) continue;
      r.dead = true;
      if (r.owner) --r.owner->routineCount_;
      r.owner = nullptr;
      std::exchange(r.handle, {}).destroy();
    }
  }
  w.routines.clear();
  w.pendingStart.clear();
  FreeGraveyardIfIdle();
}

}  // namespace engine::detail
