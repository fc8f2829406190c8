// The frame that loads the game: StartController::LoadGameDLL opens the
// common bundle, runs its eight assemblies, takes the map, releases it and
// opens the built-in bundles, all inside one frame. Measured on the sample
// package's built-in bundles and on a common bundle of eight 1 MiB
// assemblies (long table literals, as generated game data looks).
//
// Counters: frame_ms (the call's wall time), peak_rss_delta_MiB (the peak
// resident set during the call over the resident set before it; free heap
// is returned with malloc_trim and the peak reset through
// /proc/self/clear_refs first) and common_MiB (the bundle
// file's size).
//
// Run: build/bench/launch_bench [google benchmark flags]
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "engine/app/Application.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/net/Http.h"
#include "engine/script/Interpreter.h"
#include "engine/base/Log.h"
#include "engine/app/Preferences.h"
#include "engine/base/FileSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/app/StreamingAssets.h"
#include "identity/Build.h"
#include "launch/HostModule.h"
#include "launch/LaunchComponents.h"
#include "launch/StartController.h"
#include "launch/StartSceneUI.h"
#include "support/LaunchState.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kAssemblies[] = {"QVGameBase.dll.bytes",      "QVEcsBase.dll.bytes",
                                   "QVGameAssembly.dll.bytes",  "QVWorldSystems.dll.bytes",
                                   "QVGameLauncher.dll.bytes",  "QVGameUISideMenu.dll.bytes",
                                   "QVGameUIMailBox.dll.bytes", "QVTutorial.dll.bytes"};

std::string Sample() { return std::string(STARTHOST_BUILD_DIR) + "/examples/app"; }
fs::path WorkDir() { return fs::temp_directory_path() / ("starthost-launch-bench-" + std::to_string(::getpid())); }

// The work folder of one case, made on first use, so that any case runs alone.
fs::path CaseDir(const std::string& name) {
  fs::path dir = WorkDir() / name;
  fs::create_directories(dir);
  return dir;
}

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return 0;
}

bool ResetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

// A copy of the sample package whose built-in common bundle holds the
// sample's assemblies, each grown to 1 MiB with a long table literal.
std::string BigPackage() {
  fs::path app = CaseDir("8x1MiB") / "app";
  if (fs::exists(app / "StreamingAssets" / "BuiltInAB" / "common")) return app.string();
  fs::copy(Sample(), app, fs::copy_options::recursive);
  fs::path src = CaseDir("8x1MiB") / "common";
  fs::create_directories(src);
  fs::path sampleSources = fs::path(STARTHOST_SOURCE_DIR) / "examples" / "app" / "bundles" / "common";
  fs::copy_file(sampleSources / "AssetBundleMap.asset", src / "AssetBundleMap.asset");
  std::mt19937_64 gen(7);
  const char* hex = "0123456789abcdef";
  for (const char* name : kAssemblies) {
    std::string code = engine::fs::ReadFile((sampleSources / name).string());
    code += "\nGame.Data = Game.Data or {}\nGame.Data[\"";
    code += name;
    code += "\"] = {\n";
    constexpr std::size_t kSize = 1u << 20;
    while (code.size() < kSize - 80) {
      code += "  \"";
      for (int i = 0; i < 64; ++i) code += hex[gen() & 15];
      code += "\",\n";
    }
    code += "}\n";
    std::ofstream(src / name, std::ios::binary) << code;
  }
  std::string cmd = std::string(STARTHOST_BUILD_DIR) + "/starthost-bundle pack '" + src.string() + "' '" +
                    (app / "StreamingAssets" / "BuiltInAB" / "common").string() + "'";
  fs::remove(app / "StreamingAssets" / "BuiltInAB" / "common");
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "cannot pack the big common bundle" << std::endl;
    std::exit(1);
  }
  return app.string();
}

void ResetAll() { testsupport::ResetLaunchState(); }

// Boots the package to its consent panel (nothing stored, so no chain runs)
// and returns the launch controller.
StartController* Boot(const std::string& app, const fs::path& work) {
  ResetAll();
  fs::path data = work / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  auto facts = engine::Application::ReadPackage(app, data.string());
  engine::Application::SetFacts(facts);
  engine::Preferences::Open((data / "prefs.json").string());
  engine::SceneManager::LoadSceneAsync(facts.firstScene, engine::LoadSceneMode::Single);
  for (int i = 0; i < 100; ++i) {
    auto screens = engine::FindComponents<StartSceneUI>();
    if (!screens.empty() && screens.back()->started()) return engine::FindComponents<StartController>().back();
    engine::Engine::Step();
  }
  std::cerr << "the start scene of " << app << " did not start" << std::endl;
  std::exit(1);
}

void LoadGame(benchmark::State& state, const std::string& app, const fs::path& work) {
  double peakDelta = 0, total = 0;
  bool peakOk = true;
  for (auto _ : state) {
    StartController* controller = Boot(app, work);
    bool done = false;
    ::malloc_trim(0);  // memory freed by earlier iterations goes back, so the peak shows this call's own
    peakOk = ResetPeakRss() && peakOk;
    long before = StatusKiB("VmRSS:");
    auto start = Clock::now();
    controller->LoadGameDLL([&] { done = true; });
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    long peak = StatusKiB("VmHWM:");
    if (!done) {
      state.SkipWithError("LoadGameDLL did not finish");
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    peakDelta = std::max(peakDelta, static_cast<double>(peak - before) / 1024.0);
  }
  if (state.iterations() > 0) state.counters["frame_ms"] = total * 1000.0 / static_cast<double>(state.iterations());
  state.counters["peak_rss_delta_MiB"] = peakOk ? peakDelta : -1;
  state.counters["common_MiB"] =
      static_cast<double>(fs::file_size(fs::path(app) / "StreamingAssets" / "BuiltInAB" / "common")) / 1048576.0;
}

void BM_LoadGameDLL_Sample(benchmark::State& state) { LoadGame(state, Sample(), CaseDir("Sample")); }
void BM_LoadGameDLL_8x1MiB(benchmark::State& state) { LoadGame(state, BigPackage(), CaseDir("8x1MiB")); }

BENCHMARK(BM_LoadGameDLL_Sample)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGameDLL_8x1MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RegisterLaunchComponents();
  launch::RegisterHostModule();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ResetAll();
  fs::remove_all(WorkDir());
  return 0;
}
