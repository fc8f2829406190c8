/*
 * Turns queued load and unload requests into changes of the object tree. Queue keeps a request
 * together with the state it shares with the returned operation; ProcessRequests later takes the
 * whole list and runs Load or Unload on each in order, writing the outcome into that state. A load
 * builds its objects before it touches a loaded scene, so a missing or malformed scene leaves the
 * current ones in place.
 */
#include "engine/scene/internal/SceneLoading.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/app/Application.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneSources.h"
#include "engine/scene/internal/ObjectTree.h"

namespace engine::detail {
namespace {

struct Pending {
  SceneRequest request;
  std::shared_ptr<AsyncOperation::State> state;
};

std::vector<Pending>& Requests() {
  static auto* requests = new std::vector<Pending>;
  return *requests;
}

// A failed operation is also done, so code that waits for done alone still gets an end.
void Fail(AsyncOperation::State& state) {
  state.failed = true;
  state.done = true;
}

// The scene's objects, built outside any scene; absent, with the error
// logged, when the scene is unknown or its text does not build.
std::optional<std::vector<std::unique_ptr<GameObject>>> BuildScene(const std::string& name) {
  namespace sfs = std::filesystem;
  auto path = sfs::path(Application::dataPath()) / "Scenes" / (name + ".scene.json");
  std::string label = path.string();
  std::error_code ec;
  // With the error_code overload a path that cannot be examined gives false instead of an
  // exception. A file under Scenes wins over a bundle entry of the same name.
  bool inPackage = sfs::is_regular_file(path, ec);
  std::optional<std::string> text;
  if (!inPackage) {
    text = scene_sources::Find(name);
    if (!text) {
      Log::Error("SceneManager: scene \"" + name + "\" not found: no file " + label +
                 " and no open scene bundle has it");
      return std::nullopt;
    }
    label = "scene bundle entry " + name;
  }
  try {
    return SceneFile::Build(inPackage ? fs::ReadFile(label) : *text);
  } catch (const fs::ReadError& e) {
    Log::Error("SceneManager: scene \"" + name + "\" not loaded: " + label + ": " + e.reason());
  } catch (const std::exception& e) {
    Log::Error("SceneManager: scene \"" + name + "\" not loaded: " + label + ": " + e.what());
  }
  return std::nullopt;
}

void Unload(const SceneRequest& req, AsyncOperation::State& state) {
  SceneData* scene = ObjectTree::FindLoadedScene(req.target.handle());
  if (!scene) {
    Log::Error("SceneManager: cannot unload the scene: it is not loaded");
    Fail(state);
    return;
  }
  ObjectTree::UnloadScene(*scene);
  state.done = true;
}

void Load(const SceneRequest& req, AsyncOperation::State& state) {
  auto objects = BuildScene(req.name);
  if (!objects) {
    Fail(state);
    return;
  }
  if (req.mode == LoadSceneMode::Single) ObjectTree::CloseLoadedScenes();
  SceneData& scene = ObjectTree::AddScene(req.name);
  // Set before Commit, so the operation already names the scene while Awake and Start run.
  state.scene = Scene(scene.handle);
  ObjectTree::Commit(scene, std::move(*objects));
  state.done = true;
}

}  // namespace

AsyncOperation SceneLoading::Queue(SceneRequest request) {
  AsyncOperation op;
  Requests().push_back({std::move(request), op.state()});
  return op;
}

void SceneLoading::ProcessRequests() {
  // Taken out first: a request queued by a lifecycle step during this loop lands in the emptied
  // list and waits for the next call.
  auto requests = std::move(Requests());
  Requests().clear();
  for (auto& [req, state] : requests) {
    if (req.unload)
      Unload(req, *state);
    else
      Load(req, *state);
  }
}

void SceneLoading::DropRequests() { Requests().clear(); }

bool SceneLoading::HasRequests() { return !Requests().empty(); }

}  // namespace engine::detail
