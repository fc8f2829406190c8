/*
 * Answers questions about a scene by looking its handle up in the object tree on each call, so a
 * handle whose scene has closed reads as invalid or empty.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/internal/ObjectTree.h"

namespace engine {

using detail::ObjectTree;

bool Scene::IsValid() const { return ObjectTree::FindScene(handle_) != nullptr; }

std::string Scene::name() const {
  auto* s = ObjectTree::FindScene(handle_);
  return s ? s->name : std::string();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  if (auto* s = ObjectTree::FindScene(handle_))
    for (auto& o : s->objects)
      if (o->alive() && !o->parent()) roots.push_back(o.get());
  return roots;
}

}  // namespace engine
