// Downloads a 64 MiB bundle over HTTPS on loopback from starthost-dataserver:
// the curl command, the engine client polled at 60 frames per second, and the
// engine client polled as fast as the main thread can; then to a file made
// durable: `curl -o FILE && sync FILE`, and the client's download to a file
// (written, hashed and fsynced on its network thread) at 60 frames per
// second. Each download runs in a child process so its peak resident memory
// is its own.
//
// Run: build/bench/http_download_bench [google benchmark flags]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"

// Handed to posix_spawnp so that each child runs with the parent's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 67,108,864 bytes. Setup writes a file of this size, and Fetch counts any other body length as a
// failure.
constexpr std::uint64_t kBundleSize = 64ull * 1024 * 1024;

// Child mode: fetch URL trusting CA, PollFrame at fps (0: unthrottled), into
// memory or, when folder is given, to a file there. Prints "frames
// transfer_seconds bytes" and exits 0 on a complete body.
int Fetch(const std::string& url, const std::string& ca, int fps, const std::string& folder) {
  engine::http::SetExtraCaFile(ca);
  const auto start = Clock::now();
  auto request = folder.empty() ? engine::http::Request::Get(url)
                                : engine::http::Request::GetFile(url, folder, "common", kBundleSize);
  request.Send();
  // At 60 fps this is about 16.7 ms; the test on fps avoids dividing by zero in the unthrottled
  // mode, which never uses the value.
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0));
  auto next = start;
  long frames = 0;
  while (!request.IsDone()) {
    engine::http::PollFrame();
    ++frames;
    if (fps > 0) {
      // Deadlines advance from the start time, not from now, so one slow frame does not push back
      // the later ones. If the loop is behind, sleep_until returns at once.
      next += frame;
      std::this_thread::sleep_until(next);
    } else {
      std::this_thread::yield();
    }
  }
  // With a frame rate set, this includes the sleep after the last poll, as a player's frame loop
  // would: up to one frame period.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::uint64_t bytes = folder.empty() ? request.bytes().size() : request.downloadedBytes();
  // Printed before the result is checked, so a failed child still leaves its numbers for the
  // parent's error message. Client reads the leading frame count from this line.
  std::printf("%ld %.6f %llu\n", frames, seconds, static_cast<unsigned long long>(bytes));
  if (request.result() != engine::http::Result::Success) {
    std::fprintf(stderr, "download failed: %s\n", request.error().c_str());
    return 1;
  }
  return bytes == kBundleSize ? 0 : 1;
}

// One child process as the parent saw it. The wall time includes process start and exit; frames
// stays 0 for the curl runs.
struct Run {
  double wallSeconds = 0;
  double peakRssMiB = 0;
  double frames = 0;
  std::string out;
};

// Starts args (looked up on PATH) with its stdout on a pipe whose read end
// goes to *out; stderr goes to /dev/null when quiet. 0 when it cannot start.
pid_t SpawnPiped(const std::vector<std::string>& args, bool quiet, int* out) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order: the write end becomes stdout, then the read end,
  // which only the parent uses, is closed.
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the spawn call; the list must end
  // with a null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number on failure, and pid is then set to 0, the value callers
  // test for.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  // The parent's write end is closed next. While it stayed open, the read loop in Spawn would
  // never see end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFd[1]);
  *out = pipeFd[0];
  return pid;
}

// Spawns argv, collects its stdout, wall time and peak RSS.
Run Spawn(const std::vector<std::string>& args) {
  int out = -1;
  const auto start = Clock::now();
  const pid_t pid = SpawnPiped(args, false, &out);
  if (pid == 0) std::abort();
  Run run;
  char buffer[256];
  // Drains the pipe to end of file before waiting; a child blocked on a full pipe would never exit
  // if the wait came first.
  for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<size_t>(n));
  ::close(out);
  int status = 0;
  // wait4 reports the usage of this child, including descendants it waited for, so the curl
  // started by sh is counted and earlier runs are not.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Linux gives ru_maxrss in KiB: 65,536 becomes 64 MiB.
  run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // One failed download ends the whole bench, so no average or median includes a broken transfer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << args[0] << " failed: " << run.out << std::endl;
    std::exit(1);
  }
  return run;
}

struct Fixture {
  fs::path dir;
  std::string url;
  std::string ca;
  pid_t server = 0;
};
// Filled by Setup before the benchmarks run, read by each of them, and used by Teardown to stop
// the server and delete the folder.
Fixture fixture;
// Runs by case name: Record appends, Report averages, and main compares medians after all cases
// are done.
std::map<std::string, std::vector<Run>> runs;

void Setup() {
  fixture.dir = fs::temp_directory_path() / ("starthost-download-bench-" + std::to_string(::getpid()));
  fs::create_directories(fixture.dir / "www");
  fs::create_directories(fixture.dir / "files");
  const fs::path& d = fixture.dir;
  // Makes a CA and a server certificate signed by it. The subjectAltName carries the loopback IP
  // because clients check the address they connect to against it; ca.pem is what they are told to
  // trust.
  const std::string cmd =
      "cd '" + d.string() + "' && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
      "-days 2 -subj /CN=bench-ca -addext basicConstraints=critical,CA:TRUE "
      "-addext keyUsage=critical,keyCertSign 2>/dev/null && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr "
      "-subj /CN=127.0.0.1 2>/dev/null && "
      "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem "
      "-days 2 -extfile ext.cnf 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "cannot make certificates with openssl" << std::endl;
    std::exit(1);
  }
  fixture.ca = (d / "ca.pem").string();
  {
    // The fixed seed gives the same content on every run.
    std::mt19937_64 gen(1);
    std::vector<std::uint64_t> block(1 << 16);
    std::ofstream out(d / "www" / "common", std::ios::binary);
    // A block is 65,536 words of 8 bytes, 512 KiB, so 128 writes give exactly 64 MiB. A block size
    // that does not divide the bundle size would overshoot it.
    for (std::uint64_t written = 0; written < kBundleSize; written += block.size() * 8) {
      for (auto& v : block) v = gen();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }

  const std::string tool = std::string(STARTHOST_BUILD_DIR) + "/starthost-dataserver";
  int out = -1;
  fixture.server = SpawnPiped({tool, (d / "www").string(), "--cert", (d / "server.pem").string(), "--key",
                               (d / "server.key").string()},
                              true, &out);
  if (fixture.server == 0) {
    std::cerr << "cannot start " << tool << std::endl;
    std::exit(1);
  }
  std::string line;
  // Blocks until the server prints its first line, which also tells that it is listening. If it
  // exits early, read returns 0 and the prefix check below fails.
  for (char c; ::read(out, &c, 1) == 1 && c != '\n';) line += c;
  ::close(out);
  const std::string prefix = "listening on ";
  if (!line.starts_with(prefix)) {
    std::cerr << "data server did not start: " << line << std::endl;
    std::exit(1);
  }
  fixture.url = line.substr(prefix.size()) + "/common";
}

void Teardown() {
  // The check matters because kill with pid 0 would signal this process's whole group. The server
  // is reaped before its folder is removed.
  if (fixture.server > 0) {
    ::kill(fixture.server, SIGTERM);
    ::waitpid(fixture.server, nullptr, 0);
  }
  fs::remove_all(fixture.dir);
}

void Record(benchmark::State& state, const std::string& name, const Run& run, double frames) {
  // The cases use manual time, so only the child's wall time counts, not the bookkeeping or file
  // removal around it.
  state.SetIterationTime(run.wallSeconds);
  runs[name].push_back(run);
  runs[name].back().frames = frames;
}

// Per-iteration averages of what the child processes reported.
void Report(benchmark::State& state, const std::string& name) {
  double rss = 0, frames = 0;
  for (const Run& r : runs[name]) {
    rss += r.peakRssMiB;
    frames += r.frames;
  }
  const double n = static_cast<double>(runs[name].size());
  state.counters["peak_rss_MiB"] = rss / n;
  // A peak of 96 MiB gives 1.5, the number of bundle sizes held in memory.
  state.counters["rss_per_bundle"] = rss / n / (kBundleSize / 1048576.0);
  if (frames > 0) state.counters["frames"] = frames / n;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBundleSize));
}

void CurlCommand(benchmark::State& state) {
  // Starts afresh if the library calls this function again, so the averages cover one call only.
  runs["curl"].clear();
  for (auto _ : state) {
    // --fail turns an HTTP error status into a nonzero exit, which Spawn treats as fatal.
    Run run = Spawn({"curl", "-sS", "--fail", "--cacert", fixture.ca, "-o", "/dev/null", fixture.url});
    Record(state, "curl", run, 0);
  }
  Report(state, "curl");
}

void CurlToFileAndSync(benchmark::State& state) {
  const std::string file = (fixture.dir / "files" / "curl.out").string();
  runs["curl_sync"].clear();
  for (auto _ : state) {
    // The arguments after the script become $0, $1 and $2, so paths need no quoting of their own.
    // The sync is part of the measured time.
    Run run = Spawn({"sh", "-c", "curl -sS --fail --cacert \"$0\" -o \"$1\" \"$2\" && sync \"$1\"", fixture.ca,
                     file, fixture.url});
    Record(state, "curl_sync", run, 0);
    fs::remove(file);
  }
  Report(state, "curl_sync");
}

void Client(benchmark::State& state, int fps, bool toFile) {
  // The child is this same program, found through /proc because argv[0] may be a relative path or
  // a bare name.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // These names are also the keys main looks up for its summary, so both places must change
  // together.
  const std::string name = toFile ? "client_to_file_60fps" : fps > 0 ? "client_60fps" : "client_unthrottled";
  const fs::path folder = fixture.dir / "files";
  runs[name].clear();
  for (auto _ : state) {
    std::vector<std::string> args{self, "--fetch", fixture.url, fixture.ca, std::to_string(fps)};
    if (toFile) args.push_back(folder.string());
    Run run = Spawn(args);
    // stod stops at the first space, so "312 5.2 67108864" yields 312 frames.
    Record(state, name, run, std::stod(run.out));
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());  // the file goes with its request
  }
  Report(state, name);
}

double MedianWall(const std::vector<Run>& list) {
  std::vector<double> walls;
  for (const auto& r : list) walls.push_back(r.wallSeconds);
  std::sort(walls.begin(), walls.end());
  // The 15 runs give index 7, the true middle; an even count takes the upper of the two middle
  // values.
  return walls.empty() ? 0 : walls[walls.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the library sees the arguments, so a child only downloads and never runs Setup.
  // A sixth argument is the folder for a download to a file.
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--fetch")
    return Fetch(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : "");

  benchmark::Initialize(&argc, argv);
  Setup();
  benchmark::RegisterBenchmark("download_64MiB_https/curl_command", CurlCommand)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("download_64MiB_https/client_60fps", Client, 60, false)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("download_64MiB_https/client_unthrottled", Client, 0, false)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("download_64MiB_https/curl_to_file_and_sync", CurlToFileAndSync)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("download_64MiB_https/client_to_file_60fps", Client, 60, true)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const char* name : {"client_60fps", "client_unthrottled", "client_to_file_60fps"}) {
    // Picks the matching baseline: a client that writes a file is compared with curl plus sync,
    // the others with plain curl.
    const bool toFile = std::string(name).find("file") != std::string::npos;
    const double curl = MedianWall(runs[toFile ? "curl_sync" : "curl"]);
    // A benchmark filter can leave a case or its baseline without runs; then there is nothing to
    // compare.
    if (runs[name].empty() || curl <= 0) continue;
    double peak = 0;
    for (const auto& r : runs[name]) peak = std::max(peak, r.peakRssMiB);
    double frames = 0;
    for (const auto& r : runs[name]) frames += r.frames;
    // Throughput is curl's median over the client's: 0.30 s against 0.40 s prints 0.75, and above
    // 1 the client is faster. The peak here is the highest of all runs, unlike the average in
    // Report.
    std::printf(
        "%s: throughput %.2f of %s (median wall %.3f s vs %.3f s), peak RSS %.1f MiB = %.2fx bundle, "
        "%.1f frames\n",
        name, curl / MedianWall(runs[name]), toFile ? "curl + sync" : "curl", MedianWall(runs[name]), curl, peak, peak / (kBundleSize / 1048576.0),
        frames / static_cast<double>(runs[name].size()));
  }
  Teardown();
  return 0;
}
