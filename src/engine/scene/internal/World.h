// Engine-internal: the state behind GameObject, Component, SceneManager,
// Engine and the routine runner. Not for use outside src/engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"

namespace engine::detail {

struct SceneData {
  int handle = 0;
  std::string name;
  std::vector<std::unique_ptr<GameObject>> objects;  // creation order
};

struct RoutineRecord {
  Routine::Handle handle;
  Component* owner = nullptr;
  std::uint64_t suspendedFrame = 0;
  bool running = false;
  bool dead = false;  // finished, failed or abandoned; frame destroyed or about to be
};

struct SceneRequest {
  bool unload = false;
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  Scene target;
  std::shared_ptr<AsyncOperation::State> state;
};

struct World {
  std::vector<std::unique_ptr<SceneData>> scenes;  // loaded, load order
  std::unique_ptr<SceneData> keepAlive;
  int nextSceneHandle = 1;
  std::vector<SceneRequest> requests;
  std::vector<Ptr<Component>> pendingStart;
  std::vector<std::unique_ptr<RoutineRecord>> routines;
  std::map<int, std::function<void()>> hooks;
  int nextHookToken = 1;
  std::uint64_t frame = 0;
  int callbackDepth = 0;
  std::vector<std::unique_ptr<GameObject>> graveyard;
  std::vector<std::unique_ptr<Component>> componentGraveyard;

  static World& Get();
};

// Runs engine callbacks: counts the depth (destroyed memory is freed only at
// depth 0) and catches exceptions at the component boundary.
struct Lifecycle {
  static void Awake(Component& c);
  static void Start(Component& c);
  static void OnDestroy(Component& c);
  // Runs fn as an engine callback; an exception is logged at error level.
  static void Guarded(const std::function<void()>& fn);

  static SceneData* FindScene(int handle);
  static SceneData& KeepAlive();
  // Puts built objects into a scene and wakes/queues the active ones.
  static void Commit(SceneData& scene, std::vector<std::unique_ptr<GameObject>> objects);
  static void CloseScene(SceneData& scene);
  static void WakeActive(GameObject& object);
  static void QueueStart(Component& c);
  static void RunPendingStarts();
  static void FreeGraveyardIfIdle();

  // Marks the objects and their components destroyed, abandons their
  // routines, then runs OnDestroy of each component.
  static void EndLives(const std::vector<GameObject*>& objects);
  static void DestroyObject(GameObject& object);
  static void DestroyComponent(Component& c);
  static void AbandonRoutines(Component& c);

  static void ResumeRoutines();
  static void Resume(RoutineRecord& r);

  static GameObject* NewObject(std::string name, int sceneHandle);
  static std::unique_ptr<GameObject> NewDetachedObject(std::string name);
  static Component* AttachDetached(GameObject& object, const ComponentType& type);
  static void SetSceneHandle(GameObject& object, int handle);
  static Component* AttachClone(GameObject& object, std::unique_ptr<Component> clone, const ComponentType& type);
  // Appends detached objects to a scene (the keep-alive scene when the handle
  // is not loaded); no lifecycle step runs.
  static void AddToScene(int sceneHandle, std::vector<std::unique_ptr<GameObject>> objects);
  static void MoveToKeepAlive(GameObject& root);
  static void ProcessSceneRequests();
  static void Teardown();
};

}  // namespace engine::detail
