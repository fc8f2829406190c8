/*
 * Start and ReStartGame only request their loads and return before the scene is open;
 * GetActiveScene's index 1 counts on StartScene having joined the boot scene.
 */
#include "launch/SceneController.h"

#include "engine/scene/SceneManager.h"

void SceneController::DontDestroyOnLoadScene(engine::GameObject* obj) { engine::DontDestroyOnLoad(obj); }

engine::Scene SceneController::GetActiveScene() { return engine::SceneManager::GetSceneAt(1); }

void SceneController::ReStartGame() {
  engine::SceneManager::LoadSceneAsync("DontDestroyOnLoadScene", engine::LoadSceneMode::Single);
}

void SceneController::Start() { engine::SceneManager::LoadSceneAsync("StartScene", engine::LoadSceneMode::Additive); }
