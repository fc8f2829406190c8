// A temporary application package with scene files, a clean engine and the
// launch component types registered.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "launch/LaunchComponents.h"

class LaunchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::Application::ResetForTests();
    RegisterLaunchComponents();
    dir_ = std::filesystem::temp_directory_path() /
           ("starthost-launch-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Scenes");
    engine::AppFacts facts;
    facts.dataPath = dir_.string();
    engine::Application::SetFacts(facts);
  }
  void TearDown() override {
    engine::Engine::ResetForTests();
    engine::Application::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  void WriteScene(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / "Scenes" / (name + ".scene.json")) << text;
  }
  static std::vector<std::string> LoadedSceneNames() {
    std::vector<std::string> names;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
      names.push_back(engine::SceneManager::GetSceneAt(i).name());
    return names;
  }
  std::filesystem::path dir_;
};
