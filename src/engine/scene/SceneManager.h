// SceneManager: loads and unloads scenes and lists the loaded ones.
//
// Where a scene comes from: the text that engine::scene_sources::Find(name)
// gives (an open scene bundle), else the file
// <Application::dataPath()>/Scenes/<name>.scene.json. The format is described
// in engine/scene/SceneFile.h.
//
// Loads and unloads are requests: each completes in the scene phase of the
// next Engine::Step, in request order (a request made during that phase waits
// for the following frame). Completing a load reads and checks the whole
// scene first; a scene that is unknown, malformed, names an unknown type or
// field, has a value of the wrong type or a dangling reference is not loaded:
// one error line names the file and the place, the operation completes as
// failed, and nothing else changes (a single-mode load keeps the open scenes).
// A good load creates every object and component, then closes the open scenes
// when the mode is Single (objects in the keep-alive scene stay), appends the
// new scene to the load order, runs Awake of every new component and then
// Start of each. At launch the player loads Application::Facts().firstScene
// in single mode.
// Main thread only.
#pragma once

#include <string>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  SceneManager() = delete;

  static AsyncOperation LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // Closes the scene (OnDestroy of its components) in the next frame. An
  // invalid handle logs an error and the operation completes as failed.
  static AsyncOperation UnloadSceneAsync(Scene scene);

  // Creates an empty scene at once, appended to the load order (for objects
  // made from code).
  static Scene CreateScene(const std::string& name);

  // Loaded scenes in load order; the keep-alive scene is not among them.
  static int sceneCount();
  // The scene at `index` of the load order; an invalid handle when out of range.
  static Scene GetSceneAt(int index);
  // The keep-alive scene of DontDestroyOnLoad.
  static Scene keepAliveScene();
  // The first loaded scene of that name; invalid when none.
  static Scene GetSceneByName(const std::string& name);
};

}  // namespace engine
