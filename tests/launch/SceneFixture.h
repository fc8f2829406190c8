// A temporary application package with scene files, a clean engine and the
// launch component types registered.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/Engine.h"
#include "engine/scene/SceneManager.h"
#include "launch/LaunchComponents.h"
#include "support/TempDir.h"

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the registration and the facts, which would otherwise be wiped again.
    engine::Engine::ResetForTests();
    engine::Application::ResetForTests();
    RegisterLaunchComponents();
    std::filesystem::create_directories(dir_ / "Scenes");
    engine::AppFacts facts;
    // Only the data path is set, which is enough for the engine to find the Scenes folder below
    // it.
    facts.dataPath = dir_.string();
    engine::Application::SetFacts(facts);
  }
  void TearDown() override {
    engine::Engine::ResetForTests();
    engine::Application::ResetForTests();
  }
  void WriteScene(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the scene file is complete
    // before anything loads it.
    std::ofstream(dir_ / "Scenes" / (name + ".scene.json")) << text;
  }
  static std::vector<std::string> LoadedSceneNames() {
    std::vector<std::string> names;
    // The names come in load order, so tests can compare positions as well as contents.
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
      names.push_back(engine::SceneManager::GetSceneAt(i).name());
    return names;
  }
  testsupport::TempDir tmp_{"starthost-launch"};
  // Initialised from tmp_, which therefore has to be declared first.
  const std::filesystem::path dir_ = tmp_.path();
};
