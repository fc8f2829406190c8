/*
 * Wraps the object tree and the load queue: loads and unloads are packed into requests and queued,
 * while creation and lookups act on the tree at once.
 */
#include "engine/scene/SceneManager.h"

#include "engine/scene/internal/ObjectTree.h"
#include "engine/scene/internal/SceneLoading.h"

namespace engine {

using detail::ObjectTree;
using detail::SceneLoading;

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  detail::SceneRequest req;
  req.name = name;
  req.mode = mode;
  return SceneLoading::Queue(std::move(req));
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene scene) {
  detail::SceneRequest req;
  req.unload = true;
  req.target = scene;
  return SceneLoading::Queue(std::move(req));
}

Scene SceneManager::CreateScene(const std::string& name) { return Scene(ObjectTree::AddScene(name).handle); }

int SceneManager::sceneCount() { return static_cast<int>(ObjectTree::Scenes().size()); }

Scene SceneManager::GetSceneAt(int index) {
  auto& scenes = ObjectTree::Scenes();
  // The range is tested before the list is read, so -1 or an index equal to sceneCount() gives an
  // invalid handle.
  if (index < 0 || index >= static_cast<int>(scenes.size())) return Scene();
  return Scene(scenes[index]->handle);
}

// The first call creates the keep-alive scene if nothing has needed it yet.
Scene SceneManager::keepAliveScene() { return Scene(ObjectTree::KeepAlive().handle); }

Scene SceneManager::GetSceneByName(const std::string& name) {
  for (auto& s : ObjectTree::Scenes())
    if (s->name == name) return Scene(s->handle);
  return Scene();
}

}  // namespace engine
