#include "engine/scene/Scene.h"

#include "engine/scene/internal/World.h"

namespace engine {

bool Scene::IsValid() const { return detail::Lifecycle::FindScene(handle_) != nullptr; }

std::string Scene::name() const {
  auto* s = detail::Lifecycle::FindScene(handle_);
  return s ? s->name : std::string();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  if (auto* s = detail::Lifecycle::FindScene(handle_))
    for (auto& o : s->objects)
      if (o->alive() && !o->parent()) roots.push_back(o.get());
  return roots;
}

}  // namespace engine
