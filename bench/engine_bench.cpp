// Cost of one engine frame with many components and waiting routines, and of
// loading a scene of 1,000 objects.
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

void BM_LoadSceneOf1000Objects(benchmark::State& state) {
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / ("starthost-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Scenes");
  std::string text = R"({"objects":[)";
  for (int i = 1; i <= 1000; ++i) {
    if (i > 1) text += ",";
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"Item)" + std::to_string(i) + "\"" +
            (i > 1 ? R"(,"parent":1)" : "") +
            R"(,"components":[{"type":"Text","fields":{"text":"label )" + std::to_string(i) +
            R"("}},{"type":"Button","fields":{"onClick":[]}}]})";
  }
  text += "]}";
  std::ofstream(dir / "Scenes" / "Big.scene.json") << text;
  engine::AppFacts facts;
  facts.dataPath = dir.string();
  engine::Application::SetFacts(facts);
  engine::Engine::ResetForTests();
  engine::Engine::Startup();
  for (auto _ : state) {
    auto op = engine::SceneManager::LoadSceneAsync("Big", engine::LoadSceneMode::Single);
    engine::Engine::Step();  // closes the previous copy, then opens this one
    if (op.failed()) state.SkipWithError("scene did not load");
  }
  engine::Engine::ResetForTests();
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
