/*
 * Boots tiny JSON scenes frame by frame and checks which scenes are loaded, which one counts as
 * active and what a restart keeps. Loading the boot scene creates a SceneController, which then
 * requests the start scene, so each of the two appears with its own Engine::Step. The checks rest
 * on load order: index 0 is the boot scene, and the scene at index 1 is the active one.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "launch/BridgeIOS.h"
#include "launch/SceneController.h"
#include "launch/VelmoraSDKIOSBase.h"
#include "SceneFixture.h"

using engine::Engine;
using engine::LoadSceneMode;
using engine::SceneManager;
using Strings = std::vector<std::string>;

class SceneControllerBoot : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    WriteScene("DontDestroyOnLoadScene",
               R"({"objects":[{"id":1,"name":"SceneController","components":[{"type":"SceneController"}]},
                              {"id":2,"name":"SDK","components":[{"type":"VelmoraSDKIOSBase"}]}]})");
    WriteScene("StartScene", R"({"objects":[{"id":1,"name":"StartUI"}]})");
    WriteScene("LaunchScene", R"({"objects":[{"id":1,"name":"Game"}]})");
  }
  void Boot() {
    SceneManager::LoadSceneAsync("DontDestroyOnLoadScene", LoadSceneMode::Single);
    Engine::Step();  // boot scene; its controller asks for the start scene
    Engine::Step();  // start scene
  }
};

TEST_F(SceneControllerBoot, StartBringsTheStartSceneInBesideTheBootScene) {
  SceneManager::LoadSceneAsync("DontDestroyOnLoadScene", LoadSceneMode::Single);
  Engine::Step();
  EXPECT_EQ(LoadedSceneNames(), (Strings{"DontDestroyOnLoadScene"}));
  // With the boot scene alone there is no index 1, so the result is an invalid scene and not the
  // boot scene.
  EXPECT_FALSE(SceneController::GetActiveScene().IsValid());
  Engine::Step();
  EXPECT_EQ(LoadedSceneNames(), (Strings{"DontDestroyOnLoadScene", "StartScene"}));
  EXPECT_EQ(SceneController::GetActiveScene().name(), "StartScene");
  EXPECT_EQ(engine::FindComponents<VelmoraSDKIOSBase>().size(), 1u);
}

TEST_F(SceneControllerBoot, ActiveSceneIsLoadIndexOneAlsoAfterTheStartSceneIsUnloaded) {
  Boot();
  SceneManager::LoadSceneAsync("LaunchScene", LoadSceneMode::Additive);
  Engine::Step();
  EXPECT_EQ(SceneController::GetActiveScene().name(), "StartScene");
  // Index 1 is StartScene here. Removing it moves LaunchScene from index 2 to 1, which makes it
  // the active scene without a further call.
  SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(1));
  Engine::Step();
  EXPECT_EQ(LoadedSceneNames(), (Strings{"DontDestroyOnLoadScene", "LaunchScene"}));
  EXPECT_EQ(SceneController::GetActiveScene().name(), "LaunchScene");
}

TEST_F(SceneControllerBoot, ReStartGameClosesEverySceneButKeepsMarkedObjects) {
  Boot();
  SceneManager::LoadSceneAsync("LaunchScene", LoadSceneMode::Additive);
  Engine::Step();
  engine::GameObject* kept = SceneManager::GetSceneAt(1).GetRootGameObjects().at(0);
  // These pointers turn false when their object is destroyed, so they can be tested after the
  // restart. A raw pointer would dangle.
  engine::Ptr<engine::GameObject> gone(SceneManager::GetSceneAt(2).GetRootGameObjects().at(0));
  engine::Ptr<engine::GameObject> oldController(SceneManager::GetSceneAt(0).GetRootGameObjects().at(0));
  // The object has to be marked before the restart, which closes the scene it was created in.
  SceneController::DontDestroyOnLoadScene(kept);
  SceneController::ReStartGame();
  Engine::Step();
  EXPECT_EQ(LoadedSceneNames(), (Strings{"DontDestroyOnLoadScene"}));
  EXPECT_FALSE(gone);
  EXPECT_FALSE(oldController);
  EXPECT_TRUE(kept->alive());
  Engine::Step();  // the new controller has started the launch sequence again
  EXPECT_EQ(LoadedSceneNames(), (Strings{"DontDestroyOnLoadScene", "StartScene"}));
  // The keep-alive scene is not among the names listed above, although it still holds the object.
  EXPECT_EQ(kept->scene(), SceneManager::keepAliveScene());
  EXPECT_EQ(engine::FindComponents<SceneController>().size(), 1u);
  // Checked by the compiler, not at run time: the build breaks if BridgeIOS becomes
  // default-constructible.
  static_assert(!std::is_default_constructible_v<BridgeIOS>);
}
