// Shared fixture of the engine suites: a temporary application package with
// a Scenes folder, a clean engine, and a Probe component that records its
// lifecycle steps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "support/TempDir.h"

namespace enginetest {

// The static local of an inline function is one object for the whole program, so probes and tests
// in different source files share this list. Entries stand in call order as "Step:tag".
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Each overridden step appends its name and the probe's tag to Events(), so a test can compare the
// exact order across several objects. The fields cover text, integer, flag, float and references
// to an object and to another component.
class Probe : public engine::Component {
 public:
  std::string tag;
  std::int32_t number = 0;
  bool flag = false;
  float ratio = 0;
  engine::Ptr<engine::GameObject> other;
  engine::Ptr<Probe> peer;
  void Ping() { Events().push_back("Ping:" + tag); }

 protected:
  void Awake() override { Events().push_back("Awake:" + tag); }
  void Start() override { Events().push_back("Start:" + tag); }
  void OnDestroy() override { Events().push_back("OnDestroy:" + tag); }
};

// The strings are the names scene text uses, as in the "type" and "fields" entries that
// WriteProbeScene writes. Renaming one here means changing those scenes too.
inline void RegisterProbe() {
  engine::ComponentTypes::Register<Probe>("Probe")
      .Field("tag", &Probe::tag)
      .Field("number", &Probe::number)
      .Field("flag", &Probe::flag)
      .Field("ratio", &Probe::ratio)
      .Field("other", &Probe::other)
      .Field("peer", &Probe::peer)
      .Method("Ping", &Probe::Ping);
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::Application::ResetForTests();
    engine::Engine::Startup();
    // Clearing after the reset and startup drops whatever probes of an earlier test recorded on
    // the way out.
    Events().clear();
    RegisterProbe();
    std::filesystem::create_directories(dir_ / "Scenes");
    engine::AppFacts facts;
    facts.dataPath = dir_.string();
    facts.persistentDataPath = (dir_ / "data").string();
    engine::Application::SetFacts(facts);
  }
  // The temporary folder still exists here, because members are destroyed only after TearDown
  // returns.
  void TearDown() override {
    engine::Engine::ResetForTests();
  }

  std::string WriteScene(const std::string& name, const std::string& text) {
    auto path = dir_ / "Scenes" / (name + ".scene.json");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path) << text;
    return path.string();
  }
  // A scene of probes tagged by the given names, one object each.
  std::string WriteProbeScene(const std::string& name, const std::vector<std::string>& tags) {
    // Tags {"a", "b"} give objects with ids 1 and 2, named "a" and "b", each with one Probe of the
    // same tag. Tags are inserted without escaping, so they must not contain quotes or
    // backslashes.
    std::string objects;
    int id = 1;
    for (const auto& tag : tags) {
      if (!objects.empty()) objects += ",";
      objects += R"({"id":)" + std::to_string(id++) + R"(,"name":")" + tag +
                 R"(","components":[{"type":"Probe","fields":{"tag":")" + tag + R"("}}]})";
    }
    return WriteScene(name, R"({"objects":[)" + objects + "]}");
  }
  std::vector<std::string> LoadedSceneNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
      names.push_back(engine::SceneManager::GetSceneAt(i).name());
    return names;
  }

  // tmp_ must stay declared before dir_, which is initialised from it.
  testsupport::TempDir tmp_{"starthost-engine"};
  const std::filesystem::path dir_ = tmp_.path();
};

}  // namespace enginetest
