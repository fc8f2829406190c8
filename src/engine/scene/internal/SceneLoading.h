// Scene-internal: scene loading. Loads and unloads wait as requests until the
// scene phase of the next frame, which completes them in request order
// (engine/scene/SceneManager.h tells what a load does). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine::detail {

struct SceneRequest {
  bool unload = false;
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  Scene target;
};

class SceneLoading {
 public:
  SceneLoading() = delete;

  // Queues the request for the next scene phase; the operation reports its end.
  static AsyncOperation Queue(SceneRequest request);
  // The scene phase: completes the requests queued before it.
  static void ProcessRequests();
  // Forgets every queued request (their operations never complete).
  static void DropRequests();
  // Whether a request waits for the next scene phase.
  static bool HasRequests();
};

}  // namespace engine::detail
