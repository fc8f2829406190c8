// Costs of the content-bundle map's closure, sort and table import on maps
// shaped like a game's: chains of ten, diamonds, shared leaves, back edges
// that close cycles. No log sink is attached, so the log stays silent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "content/AssetBundleMap.h"
#include "engine/app/Application.h"
#include "engine/base/text.h"

namespace {

using Utilities::AssetBundleMap;
using Data = AssetBundleMap::AssetBundleData;

std::string Name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "bundle_%05d", i);
  return buf;
}

// Dependencies of bundle i in a map of n: the next one of its chain of ten,
// the one after that on every fourth (a diamond), one of the shared leaves
// (the last twentieth of the map), and on every fiftieth a back edge into
// the chain before (a cycle).
std::vector<int> DependenciesOf(int i, int n) {
  int leaves = std::max(1, n / 20);
  int firstLeaf = n - leaves;
  std::vector<int> deps;
  if (i >= firstLeaf) return deps;
  if (i % 10 != 9 && i + 1 < firstLeaf) deps.push_back(i + 1);
  if (i % 4 == 0 && i % 10 < 8 && i + 2 < firstLeaf) deps.push_back(i + 2);
  deps.push_back(firstLeaf + (i * 7) % leaves);
  if (i % 50 == 0 && i >= 5) deps.push_back(i - 5);
  return deps;
}

AssetBundleMap MakeMap(int n) {
  AssetBundleMap map;
  for (int i = 0; i < n; ++i) {
    std::string path = "bundles/";
    path += Name(i);
    auto e = std::make_shared<Data>(Name(i), i % 25 == 0, path);
    for (int d : DependenciesOf(i, n)) e->AddDependendcy(Name(d));
    map.assetBundleData.push_back(e);
  }
  // Shuffled, as a table written by hand would be.
  std::mt19937 rng(42);
  std::shuffle(map.assetBundleData.begin(), map.assetBundleData.end(), rng);
  return map;
}

void BM_GetDependencyAll(benchmark::State& state) {
  engine::text::SetCurrentCulture("en_US");
  int n = static_cast<int>(state.range(0));
  AssetBundleMap map = MakeMap(n);
  std::vector<std::optional<std::string>> queries;
  for (int i = 0; i < n; i += n / 100) queries.push_back(Name(i));
  std::size_t q = 0, found = 0;
  for (auto _ : state) {
    auto r = map.GetDependencyAll(queries[q], nullptr);
    found += r.size();
    benchmark::DoNotOptimize(r);
    q = (q + 1) % queries.size();
  }
  state.counters["names/call"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetDependencyAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One bundle that needs every chain head: a closure over the whole map.
void BM_GetDependencyAllWholeMap(benchmark::State& state) {
  engine::text::SetCurrentCulture("en_US");
  int n = static_cast<int>(state.range(0));
  AssetBundleMap map = MakeMap(n);
  auto root = std::make_shared<Data>("root", false, "bundles/root");
  for (int i = 0; i < n; i += 10) root->AddDependendcy(Name(i));
  map.assetBundleData.push_back(root);
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = map.GetDependencyAll("root", nullptr);
    found = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["names/call"] = static_cast<double>(found);
}
BENCHMARK(BM_GetDependencyAllWholeMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Refresh(benchmark::State& state) {
  engine::text::SetCurrentCulture("en_US");
  AssetBundleMap shuffled = MakeMap(static_cast<int>(state.range(0)));
  AssetBundleMap map;
  for (auto _ : state) {
    state.PauseTiming();
    map.assetBundleData = shuffled.assetBundleData;
    state.ResumeTiming();
    map.Refresh();
  }
}
BENCHMARK(BM_Refresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class TableFolder {
 public:
  explicit TableFolder(int n) {
    std::string pattern = (std::filesystem::temp_directory_path() / "abmap-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ / "Resources" / "Editor");
    std::ofstream out(root_ / "Resources" / "Editor" / "abMap.csv", std::ios::binary);
    for (int i = 0; i < n; ++i) {
      std::string deps;
      for (int d : DependenciesOf(i, n)) {
        if (!deps.empty()) deps += '/';
        deps += Name(d);
      }
      out << Name(i) << ',' << deps << ',' << (i % 25 == 0 ? "TRUE" : "FALSE") << ",bundles/" << Name(i) << "\r\n";
    }
    engine::AppFacts facts;
    facts.dataPath = root_.string();
    engine::Application::SetFacts(facts);
  }
  ~TableFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

void BM_LoadABMap(benchmark::State& state) {
  engine::text::SetCurrentCulture("en_US");
  TableFolder folder(static_cast<int>(state.range(0)));
  AssetBundleMap map;
  for (auto _ : state) {
    map.LoadABMap();
    benchmark::DoNotOptimize(map.assetBundleData.data());
  }
  state.counters["bundles"] = static_cast<double>(map.assetBundleData.size());
}
BENCHMARK(BM_LoadABMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
