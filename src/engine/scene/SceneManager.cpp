#include "engine/scene/SceneManager.h"

#include "engine/scene/internal/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

namespace {

// Queues the request for the next scene phase; its operation reports the end.
AsyncOperation Queue(detail::SceneRequest req) {
  AsyncOperation op;
  req.state = op.state();
  World::Get().requests.push_back(std::move(req));
  return op;
}

}  // namespace

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  detail::SceneRequest req;
  req.name = name;
  req.mode = mode;
  return Queue(std::move(req));
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene scene) {
  detail::SceneRequest req;
  req.unload = true;
  req.target = scene;
  return Queue(std::move(req));
}

Scene SceneManager::CreateScene(const std::string& name) {
  auto& w = World::Get();
  auto scene = std::make_unique<detail::SceneData>();
  scene->handle = w.nextSceneHandle++;
  scene->name = name;
  Scene handle(scene->handle);
  w.scenes.push_back(std::move(scene));
  return handle;
}

int SceneManager::sceneCount() { return static_cast<int>(World::Get().scenes.size()); }

Scene SceneManager::GetSceneAt(int index) {
  auto& scenes = World::Get().scenes;
  if (index < 0 || index >= static_cast<int>(scenes.size())) return Scene();
  return Scene(scenes[index]->handle);
}

Scene SceneManager::keepAliveScene() { return Scene(Lifecycle::KeepAlive().handle); }

Scene SceneManager::GetSceneByName(const std::string& name) {
  for (auto& s : World::Get().scenes)
    if (s->name == name) return Scene(s->handle);
  return Scene();
}

}  // namespace engine
