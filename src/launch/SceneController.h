// SceneController: the component of the boot scene "DontDestroyOnLoadScene".
// When it starts it loads "StartScene" additively beside the boot scene; its
// three class-wide operations are offered to the game code.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

class SceneController : public engine::Component {
 public:
  // Marks obj to survive scene changes.
  static void DontDestroyOnLoadScene(engine::GameObject* obj);
  // The scene at load index 1 (not the engine's notion of an active scene);
  // an invalid handle while fewer than two scenes are loaded.
  static engine::Scene GetActiveScene();
  // Loads the boot scene alone: every open scene closes, kept objects stay,
  // and the launch sequence runs again. Resets no class-wide state.
  static void ReStartGame();

 protected:
  void Start() override;
};
