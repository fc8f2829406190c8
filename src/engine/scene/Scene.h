// Scene handle: a small value naming one scene that the scene manager has
// loaded (or the keep-alive scene). Each load gets a handle of its own, so a
// handle of an unloaded scene stays invalid even when a scene of the same name
// is loaded again. A default-constructed handle is invalid. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}

  // Whether the handle names a scene that is currently loaded.
  bool IsValid() const;
  bool isLoaded() const { return IsValid(); }
  // The scene's name; empty for an invalid handle.
  std::string name() const;
  // Objects without a parent, in creation order; empty for an invalid handle.
  std::vector<GameObject*> GetRootGameObjects() const;

  int handle() const { return handle_; }
  bool operator==(const Scene&) const = default;

 private:
  int handle_ = 0;
};

}  // namespace engine
