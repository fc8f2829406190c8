// Cost of one engine frame with many components and waiting routines, and of
// loading scenes: 1,000 objects, and flat against deeply chained hierarchies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UI.h"

namespace {

struct Never {
  bool IsDone() const { return false; }
};

class Worker : public engine::Component {
 public:
  int value = 0;
};

engine::Routine WaitForever(const Never& never) { co_await never; }

engine::Routine EveryFrame(int* counter) {
  for (;;) {
    co_await engine::NextFrame{};
    ++*counter;
  }
}

void Populate(bool resumeEveryFrame, int* counter, const Never& never) {
  engine::Engine::ResetForTests();
  auto scene = engine::SceneManager::CreateScene("Bench");
  for (int i = 0; i < 10000; ++i) {
    auto* w = engine::GameObject::Create(scene, "o" + std::to_string(i))->AddComponent<Worker>();
    if (i % 10 == 0) {
      if (resumeEveryFrame)
        w->StartRoutine(EveryFrame(counter));
      else
        w->StartRoutine(WaitForever(never));
    }
  }
  engine::Engine::Step();  // the start steps
}

void BM_FrameWith10000ComponentsAnd1000WaitingRoutines(benchmark::State& state) {
  Never never;
  int counter = 0;
  Populate(false, &counter, never);
  for (auto _ : state) engine::Engine::Step();
  engine::Engine::ResetForTests();
}
BENCHMARK(BM_FrameWith10000ComponentsAnd1000WaitingRoutines)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10000ComponentsAnd1000RoutinesResumedEachFrame(benchmark::State& state) {
  Never never;
  int counter = 0;
  Populate(true, &counter, never);
  for (auto _ : state) engine::Engine::Step();
  benchmark::DoNotOptimize(counter);
  engine::Engine::ResetForTests();
}
BENCHMARK(BM_FrameWith10000ComponentsAnd1000RoutinesResumedEachFrame)->Unit(benchmark::kMicrosecond);

// A package folder with one scene "Big" of `count` objects, each with a text
// and a button; parentOf(i) gives the parent id of object i (0 for a root).
// Removed with the bench's engine state at the end.
class BigScene {
 public:
  template <class ParentOf>
  BigScene(int count, ParentOf parentOf)
      : dir_(std::filesystem::temp_directory_path() / ("starthost-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "Scenes");
    std::string text = R"({"objects":[)";
    for (int i = 1; i <= count; ++i) {
      if (i > 1) text += ",";
      int parent = parentOf(i);
      text += R"({"id":)" + std::to_string(i) + R"(,"name":"Item)" + std::to_string(i) + "\"" +
              (parent ? R"(,"parent":)" + std::to_string(parent) : std::string()) +
              R"(,"components":[{"type":"Text","fields":{"text":"label )" + std::to_string(i) +
              R"("}},{"type":"Button","fields":{"onClick":[]}}]})";
    }
    text += "]}";
    std::ofstream(dir_ / "Scenes" / "Big.scene.json") << text;
    engine::AppFacts facts;
    facts.dataPath = dir_.string();
    engine::Application::SetFacts(facts);
    engine::Engine::ResetForTests();
    engine::Engine::Startup();
  }
  ~BigScene() {
    engine::Engine::ResetForTests();
    std::filesystem::remove_all(dir_);
  }

  void LoadEach(benchmark::State& state) {
    for (auto _ : state) {
      auto op = engine::SceneManager::LoadSceneAsync("Big", engine::LoadSceneMode::Single);
      engine::Engine::Step();  // closes the previous copy, then opens this one
      if (op.failed()) state.SkipWithError("scene did not load");
    }
  }

 private:
  std::filesystem::path dir_;
};

void BM_LoadSceneOf1000Objects(benchmark::State& state) {
  BigScene scene(1000, [](int i) { return i > 1 ? 1 : 0; });
  scene.LoadEach(state);
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Unit(benchmark::kMillisecond);

// Loading stays linear in the number of objects however deep the hierarchy:
// a flat scene (every object a child of the first) against one chain in which
// each object is the parent of the next.
void BM_LoadFlatScene(benchmark::State& state) {
  BigScene scene(static_cast<int>(state.range(0)), [](int i) { return i > 1 ? 1 : 0; });
  scene.LoadEach(state);
}
BENCHMARK(BM_LoadFlatScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadChainScene(benchmark::State& state) {
  BigScene scene(static_cast<int>(state.range(0)), [](int i) { return i - 1; });
  scene.LoadEach(state);
}
BENCHMARK(BM_LoadChainScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
