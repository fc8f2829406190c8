// The layering check (cmake/check_layers.cmake) run on small trees of real
// files: a tree that keeps the layering passes, and each way of breaking it
// fails naming the file and the include. The project's own tree passes too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// status stays -1 when the command could not be started or did not exit normally, so -1 never
// passes for a clean run. A test that expects failure can't rely on status alone, since -1 is also
// non-zero; it has to look into output as well.
struct CheckRun {
  int status = -1;
  std::string output;
};

// Runs the check script in a child process and waits for it to end. The command goes through a
// shell, so the single quotes keep paths with spaces whole, and root itself must hold no single
// quote. ROOT is defined ahead of -P because cmake wants definitions before the script that reads
// them. popen hands back standard output only, hence 2>&1, which brings in the errors cmake
// prints.
CheckRun CheckLayers(const fs::path& root) {
  std::string command = std::string("'") + STARTHOST_CMAKE_COMMAND + "' -DROOT='" + root.string() + "' -P '" +
                        STARTHOST_SOURCE_DIR + "/cmake/check_layers.cmake' 2>&1";
  CheckRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads to end of file before pclose, so the child can finish writing. The buffer gets no
  // terminating zero, so each append passes the count n.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = ::pclose(pipe);
  // pclose returns a wait status, not an exit code: on Linux an exit with 1 arrives as 256, and
  // WEXITSTATUS turns it back into 1. A child ended by a signal has no exit code and gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Replaces the file if it is there already. The stream is a temporary, closed at the end of its
// statement, so the text is on disk before a following CheckLayers starts.
void Write(const fs::path& root, const std::string& relative, const std::string& text) {
  fs::create_directories((root / relative).parent_path());
  std::ofstream(root / relative) << text;
}

// Every arrow the layering allows, once.
const std::map<std::string, std::string> kLayeredTree = {
    {"src/engine/base/Log.h", "#pragma once\n#include <string>\n"},
    {"src/engine/scene/internal/ObjectTree.h", "#pragma once\n#include \"engine/app/Application.h\"\n"},
    {"src/engine/scene/SceneFrame.cpp", "#include \"engine/scene/internal/ObjectTree.h\"\n#include \"engine/base/Log.h\"\n"},
    {"src/engine/ui/UI.h", "#include \"engine/scene/Component.h\"\n#include \"engine/values/Value.h\"\n"},
    {"src/engine/bundle/AssetBundle.cpp", "#include \"engine/scene/SceneSources.h\"\n#include \"engine/assets/DataAsset.h\"\n"},
    {"src/engine/ecs/Registry.h", "#include \"engine/query/Query.h\"\n"},
    {"src/engine/Engine.cpp", "#include \"engine/scene/SceneFrame.h\"\n#include \"engine/net/Http.h\"\n#include \"engine/ui/UI.h\"\n"},
    {"src/config/LocalConfig.cpp", "#include \"config/LocalConfig.h\"\n#include \"engine/base/json.h\"\n"},
    {"src/identity/Build.cpp", "#include \"engine/assets/Resources.h\"\n"},
    {"src/roster/Roster.cpp", "#include \"engine/Engine.h\"\n#include \"engine/ecs/Registry.h\"\n"},
    {"src/launch/StartController.cpp", "#include \"roster/Roster.h\"\n#include \"identity/Build.h\"\n"},
    {"src/player/main.cpp", "#include \"launch/StartController.h\"\n#include \"roster/Roster.h\"\n"},
    {"tools/bundle/main.cpp", "#include <zip.h>\n#include \"engine/bundle/AssetBundle.h\"\n"},
    {"tools/dataserver/main.cpp", "#include \"DataServer.h\"\n#include \"launch/StartController.h\"\n"},
    {"tests/engine/scene/ObjectTree_test.cpp", "#include \"engine/scene/internal/ObjectTree.h\"\n#include \"support/TempDir.h\"\n"},
    {"bench/launch_bench.cpp", "#include \"support/LaunchState.h\"\n#include \"launch/StartController.h\"\n"},
};

struct Breach {
  const char* what;
  const char* file;
  const char* text;
  // Looked for anywhere in the output, so an entry may give the whole message from the include on,
  // or just its tail.
  const char* complaint;  // after "<file>: "
};

// No file here may also be a key of kLayeredTree: the test would overwrite that file and then
// delete it, leaving a damaged tree for the entries that follow. Two entries may share a path, as
// src/config/Fetch.cpp does, because each is removed before the next is written.
const Breach kBreaches[] = {
    {"launch reaches into the scene internals", "src/launch/Hack.cpp", "#include \"engine/scene/internal/ObjectTree.h\"",
     "#include \"engine/scene/internal/ObjectTree.h\": an internal header of engine/scene, outside engine/scene"},
    {"the frame loop reaches into the scene internals", "src/engine/Frame.cpp",
     "#include \"engine/scene/internal/ObjectTree.h\"", "an internal header of engine/scene, outside engine/scene"},
    {"another sub-area's tests use the internals", "tests/engine/ui/UI_test.cpp",
     "#include \"engine/scene/internal/ObjectTree.h\"", "an internal header of engine/scene, outside engine/scene"},
    {"another area's tests use the internals", "tests/launch/Hack_test.cpp",
     "#include \"engine/scene/internal/ObjectTree.h\"", "an internal header of engine/scene, outside engine/scene"},
    {"a tool uses the internals", "tools/dataserver/Hack.cpp", "#include \"engine/scene/internal/ObjectTree.h\"",
     "an internal header of engine/scene, outside engine/scene"},
    {"a benchmark uses the internals", "bench/hack_bench.cpp", "#include \"launch/internal/Steps.h\"",
     "an internal header of launch, outside launch"},
    {"the bundle tool uses launch", "tools/bundle/Pack.cpp", "#include \"launch/StartController.h\"",
     "#include \"launch/StartController.h\": tools/bundle may not use launch"},
    {"scene uses ui", "src/engine/scene/ComponentTypes.cpp", "#include \"engine/ui/UI.h\"",
     "engine/scene may not use engine/ui"},
    {"base uses app", "src/engine/base/text.cpp", "#include \"engine/app/Application.h\"",
     "engine/base may not use engine/app"},
    {"event uses query", "src/engine/event/Event.h", "#include \"engine/query/Query.h\"",
     "engine/event may not use engine/query"},
    {"config uses net", "src/config/Fetch.cpp", "#include \"engine/net/Http.h\"", "config may not use engine/net"},
    {"config uses net in angle brackets", "src/config/Fetch.cpp", "#include <engine/net/Http.h>",
     "config may not use engine/net"},
    {"identity uses the zip bundle", "src/identity/Pack.cpp", "#include \"engine/bundle/AssetBundle.h\"",
     "identity may not use engine/bundle"},
    {"identity uses launch", "src/identity/Up.cpp", "#include \"launch/StartController.h\"",
     "identity may not use launch"},
    {"the engine uses roster", "src/engine/Up.cpp", "#include \"roster/Roster.h\"", "engine may not use roster"},
    {"an area uses the tests' helpers", "src/launch/Temp.cpp", "#include \"support/TempDir.h\"",
     "launch may not use support"},
    {"a path climbs out", "tools/bundle/Climb.cpp", "#include \"../../src/launch/StartController.h\"",
     "include paths do not climb with .."},
    {"an unknown sub-area", "src/engine/newroom/New.cpp", "#include \"engine/base/Log.h\"",
     "the room engine/newroom is unknown"},
};

// Each test gets its own fixture object, and so a fresh directory with the full allowed tree in
// it.
class LayeredTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [file, text] : kLayeredTree) Write(tmp_.path(), file, text);
  }
  testsupport::TempDir tmp_{"starthost-layers"};
};

// The baseline for the breach test: if the untouched tree failed, a non-zero status there would
// say nothing about the added file.
TEST_F(LayeredTree, Passes) {
  CheckRun run = CheckLayers(tmp_.path());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(LayeredTree, EachBreachFailsNamingTheFileAndTheInclude) {
  for (const auto& breach : kBreaches) {
    SCOPED_TRACE(breach.what);
    Write(tmp_.path(), breach.file, std::string(breach.text) + "\n");
    CheckRun run = CheckLayers(tmp_.path());
    // These are EXPECTs, not ASSERTs, so a failed one still reaches the remove below and the
    // remaining breaches still run.
    EXPECT_NE(run.status, 0) << run.output;
    // Tells a reported breach from a check that never ran, which has a non-zero status too but
    // empty output.
    EXPECT_NE(run.output.find(std::string(breach.file) + ": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(breach.complaint), std::string::npos) << run.output;
    // Without this the next run would report this breach as well as its own.
    fs::remove(tmp_.path() / breach.file);
  }
}

TEST(ProjectTree, KeepsTheLayering) {
  CheckRun run = CheckLayers(STARTHOST_SOURCE_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
