// Scene-internal: the object tree. It owns the loaded scenes (in load order),
// the keep-alive scene and every object and component in them, runs the
// lifecycle steps of components (Awake, Start, OnDestroy) and ends lives.
// Destroyed objects and components wait in a graveyard until no engine
// callback runs (internal/Callbacks.h). It is the one part of the engine that
// keeps the bookkeeping of GameObject and Component (their friend). Walks of
// a hierarchy use explicit stacks: a parent chain may be far deeper than the
// call stack.
// The state is never destroyed: components may be alive when the process
// exits. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Component;
class GameObject;
struct ComponentType;
}  // namespace engine

namespace engine::detail {

struct SceneData {
  int handle = 0;
  std::string name;
  std::vector<std::unique_ptr<GameObject>> objects;  // creation order
};

class ObjectTree {
 public:
  ObjectTree() = delete;

  // Loaded scenes in load order (the keep-alive scene is not among them).
  static const std::vector<std::unique_ptr<SceneData>>& Scenes();
  // A loaded scene or the keep-alive scene by handle; null for any other.
  static SceneData* FindScene(int handle);
  // A loaded scene by handle; null for any other, the keep-alive scene included.
  static SceneData* FindLoadedScene(int handle);
  // The keep-alive scene, made on first use.
  static SceneData& KeepAlive();
  // A new empty scene, appended to the load order.
  static SceneData& AddScene(std::string name);
  // Closes the scene (OnDestroy of its components) and drops it from the load order.
  static void UnloadScene(SceneData& scene);
  // Closes every loaded scene; the keep-alive scene stays.
  static void CloseLoadedScenes();
  // Closes every loaded scene (last loaded first), then the keep-alive scene,
  // and forgets the pending Start steps.
  static void CloseAll();

  // A new empty root object in a loaded scene or the keep-alive scene;
  // throws ArgumentError for any other handle.
  static GameObject* NewObject(std::string name, int sceneHandle);
  // A new object outside any scene (a scene being built, a copy being made).
  static std::unique_ptr<GameObject> NewDetachedObject(std::string name);
  // Links detached objects to their parents (parents[i] is that of objects[i],
  // null for a root, else one of `objects`) in list order, so each child list
  // follows it. None of SetParent's checks: the caller has ruled out loops.
  // Linear in the number of objects, whatever the depth.
  static void LinkDetached(const std::vector<std::unique_ptr<GameObject>>& objects,
                           const std::vector<GameObject*>& parents);
  // Appends the component to the object; no lifecycle step runs.
  static Component* Attach(GameObject& object, std::unique_ptr<Component> component, const ComponentType& type);
  // Puts the built objects into the scene, then runs Awake of every active
  // component in order, then Start of each that is still active.
  static void Commit(SceneData& scene, std::vector<std::unique_ptr<GameObject>> objects);
  // Appends detached objects to a scene (the keep-alive scene when the
  // handle is not loaded); no lifecycle step runs.
  static void AddToScene(int sceneHandle, std::vector<std::unique_ptr<GameObject>> objects);
  static void MoveToKeepAlive(GameObject& root);

  // Awake now and Start in the next start phase, for a component attached to
  // an object that is active in a scene.
  static void Wake(Component& component);
  // Wake of every component of the object and its children not yet woken,
  // when the object is active in the hierarchy.
  static void WakeActive(GameObject& object);
  // Start of every queued component whose object is active, until none is queued.
  static void RunPendingStarts();
  // Whether a Start step waits for the next start phase.
  static bool HasPendingStarts();

  // References read as null at once; OnDestroy runs for each component that
  // woke; routines are abandoned. Memory goes to the graveyard.
  static void DestroyObject(GameObject& object);
  static void DestroyComponent(Component& component);
  // Frees the graveyard unless an engine callback is running.
  static void FreeDestroyedIfIdle();

  // Every alive component of the loaded scenes (load order), then of the
  // keep-alive scene; objects in creation order.
  static void ForEachComponent(const std::function<void(Component&)>& visit);

 private:
  static void Awake(Component& c);
  static void Start(Component& c);
  static void OnDestroy(Component& c);
  static void QueueStart(Component& c);
  static void EndLives(const std::vector<GameObject*>& objects);
  static void CloseScene(SceneData& scene);
};

}  // namespace engine::detail
