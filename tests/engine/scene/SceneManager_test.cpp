/*
 * Checks how scenes are opened, closed and refused. Load and unload requests return an operation
 * at once and take effect in the next Engine::Step(), after which the tests compare the operation,
 * the loaded names, the scene handles and the log. Scene text comes from files written by the
 * fixture or from a provider registered with scene_sources. A failed request is reported through
 * its operation and one log line, and must leave the open scenes as they were. The table of broken
 * files at the end feeds one parameterized test that checks this for each kind of fault.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/scene/ResetForTests.h"
#include "engine/scene/SceneSources.h"

using namespace enginetest;
using engine::Engine;
using engine::LoadSceneMode;
using engine::SceneManager;
using Strings = std::vector<std::string>;

class SceneLoading : public EngineFixture {};

TEST_F(SceneLoading, AdditiveLoadsCompleteInLaterFramesInRequestOrder) {
  WriteProbeScene("A", {"a"});
  WriteProbeScene("B", {"b"});
  WriteProbeScene("C", {"c"});
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  auto b = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
  auto c = SceneManager::LoadSceneAsync("C", LoadSceneMode::Additive);
  // Two requests are pending, but the list does not change before the step. Both then complete in
  // that one step, in the order they were made.
  EXPECT_EQ(LoadedSceneNames(), (Strings{"A"}));
  Engine::Step();
  EXPECT_TRUE(b.isDone() && c.isDone());
  EXPECT_EQ(LoadedSceneNames(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(b.scene().name(), "B");
  EXPECT_TRUE(b.scene().isLoaded());
}

TEST_F(SceneLoading, OutOfRangeIndexGivesAnInvalidHandle) {
  WriteProbeScene("A", {"a"});
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  // With one scene open, only index 0 exists: -1 lies below the range, 1 is the first past its end
  // and 100 is far beyond.
  for (int index : {-1, 1, 100}) {
    auto s = SceneManager::GetSceneAt(index);
    EXPECT_FALSE(s.IsValid()) << index;
    // An invalid handle can still be queried; it answers with an empty name and no roots instead
    // of throwing.
    EXPECT_EQ(s.name(), "") << index;
    EXPECT_TRUE(s.GetRootGameObjects().empty()) << index;
  }
}

TEST_F(SceneLoading, UnloadClosesTheSceneInTheNextFrameAndItsHandleGoesInvalid) {
  WriteProbeScene("A", {"a"});
  WriteProbeScene("B", {"b"});
  SceneManager::LoadSceneAsync("A");
  SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
  Engine::Step();
  auto a = SceneManager::GetSceneAt(0);
  Events().clear();
  auto op = SceneManager::UnloadSceneAsync(a);
  // The request alone closes nothing; the handle stays valid until the step.
  EXPECT_TRUE(a.IsValid());
  Engine::Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed());
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(Events(), (Strings{"OnDestroy:a"}));
  EXPECT_EQ(LoadedSceneNames(), (Strings{"B"}));

  engine::CapturingLogSink log;
  // The handle is stale by now. The refusal does not throw; it shows up as a failed operation
  // after the step.
  auto again = SceneManager::UnloadSceneAsync(a);
  Engine::Step();
  EXPECT_TRUE(again.failed());
  EXPECT_EQ(log.Lines(engine::LogLevel::Error), (Strings{"SceneManager: cannot unload the scene: it is not loaded"}));
}

TEST_F(SceneLoading, ReloadingANameGivesANewHandle) {
  WriteProbeScene("A", {"a"});
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  auto first = SceneManager::GetSceneAt(0);
  // No mode is given, and the default replaces the open scene: the first handle is invalid after
  // the step.
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  EXPECT_FALSE(first.IsValid());
  EXPECT_TRUE(SceneManager::GetSceneAt(0).IsValid());
  // Handles identify one particular load, so the same name at the same index still compares as
  // different.
  EXPECT_NE(SceneManager::GetSceneAt(0), first);
}

TEST_F(SceneLoading, UnknownSceneFailsWithOneErrorAndChangesNothing) {
  WriteProbeScene("A", {"a"});
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  engine::CapturingLogSink log;
  Events().clear();
  // Single mode would close A on success, so A surviving shows that a load that cannot find its
  // scene closes nothing.
  auto op = SceneManager::LoadSceneAsync("Nowhere", LoadSceneMode::Single);
  Engine::Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_TRUE(op.failed());
  EXPECT_FALSE(op.scene().IsValid());
  // Compares the whole log and not just its errors, so an extra line of any level fails the test
  // too.
  EXPECT_EQ(log.Texts(), (Strings{"SceneManager: scene \"Nowhere\" not found: no file " +
                                  (dir_ / "Scenes" / "Nowhere.scene.json").string() +
                                  " and no open scene bundle has it"}));
  EXPECT_EQ(LoadedSceneNames(), (Strings{"A"}));
  EXPECT_TRUE(Events().empty());
}

TEST_F(SceneLoading, SceneFromAnOpenBundleLoadsWhileItsProviderIsRegistered) {
  int token = engine::scene_sources::Add([](std::string_view name) -> std::optional<std::string> {
    // A provider answers nullopt for names it does not have.
    if (name != "LaunchScene") return std::nullopt;
    return std::string(R"({"objects":[{"id":1,"name":"g","components":[{"type":"Probe","fields":{"tag":"g"}}]}]})");
  });
  auto op = SceneManager::LoadSceneAsync("LaunchScene", LoadSceneMode::Additive);
  Engine::Step();
  // Removed only after the step, so the provider is registered from the request until the load
  // completes.
  engine::scene_sources::Remove(token);
  EXPECT_FALSE(op.failed());
  EXPECT_EQ(Events(), (Strings{"Awake:g", "Start:g"}));
}

TEST_F(SceneLoading, ResetClosesEverySceneAndForgetsTheSceneSources) {
  WriteProbeScene("A", {"a"});
  // Answers for every name, so the lookup of "Any" at the end would succeed if the provider
  // outlived the reset. Its scene has no objects, so the later OnDestroy:a also shows that the
  // file A was preferred over it.
  engine::scene_sources::Add([](std::string_view) -> std::optional<std::string> { return R"({"objects":[]})"; });
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  Events().clear();
  // The reset destroys objects the ordinary way, with OnDestroy, and sets the frame count back
  // from 1 to 0.
  engine::scene::ResetForTests();
  EXPECT_EQ(Events(), (Strings{"OnDestroy:a"}));
  EXPECT_EQ(SceneManager::sceneCount(), 0);
  EXPECT_EQ(Engine::frameCount(), 0u);
  EXPECT_FALSE(engine::scene_sources::Find("Any"));
}

// Each broken file: the one error line, and the scenes already open stay
// untouched even though the load asked for single mode.
struct BrokenScene {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* label;
  const char* text;
  const char* error;  // after "<file>: "
};

// Adds the table row as a parameter to the scene fixture, so the test can use both GetParam() and
// the fixture's helpers.
class BrokenSceneFile : public SceneLoading, public ::testing::WithParamInterface<BrokenScene> {};

TEST_P(BrokenSceneFile, IsNotLoadedAndOneErrorNamesFileAndPlace) {
  WriteProbeScene("Good", {"good"});
  SceneManager::LoadSceneAsync("Good");
  Engine::Step();
  Events().clear();
  // WriteScene returns the file's path, which is the prefix expected in the error.
  std::string file = WriteScene("Bad", GetParam().text);
  engine::CapturingLogSink log;
  auto op = SceneManager::LoadSceneAsync("Bad", LoadSceneMode::Single);
  Engine::Step();
  EXPECT_TRUE(op.failed());
  // The whole log has to be this single line, so a file with a fault must not produce follow-up
  // messages.
  EXPECT_EQ(log.Texts(), (Strings{"SceneManager: scene \"Bad\" not loaded: " + file + ": " + GetParam().error}));
  EXPECT_EQ(LoadedSceneNames(), (Strings{"Good"}));
  EXPECT_TRUE(Events().empty());
  // Only the probe of Good is left. Several broken files also describe a Probe, and a half-built
  // one would raise the count.
  EXPECT_EQ(engine::FindComponents<Probe>().size(), 1u);
}

// Places in the messages are zero-based positions, while ids are quoted as written. The malformed
// text is 12 bytes long, so its end is reported at byte 13; 2147483648 is one above the largest
// 32-bit int. In FirstClosedOfTwoLoops the links are 1 to 4, 2 to 3, 3 to 2 and 4 to 1: the third
// closes a loop first, hence objects[2], although object 1 belongs to the other loop. The
// malformed case also quotes the JSON library's own wording, so a change there changes the
// expected text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSceneFile,
    ::testing::Values(
        BrokenScene{"Malformed", R"({"objects":[)",
                    "malformed JSON at byte 13: [json.exception.parse_error.101] parse error at line 1, column 13: "
                    "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        BrokenScene{"NotAnObject", "[]", "(top level): expected an object, got array"},
        BrokenScene{"NoObjects", "{}", "objects: missing"},
        BrokenScene{"UnknownTopKey", R"({"objects":[],"extra":1})", "extra: unknown key"},
        BrokenScene{"UnknownType", R"({"objects":[{"id":1,"name":"x","components":[{"type":"Nope"}]}]})",
                    "objects[0].components[0].type: unknown component type \"Nope\""},
        BrokenScene{"UnknownField",
                    R"({"objects":[{"id":1,"name":"x","components":[{"type":"Probe","fields":{"tga":"x"}}]}]})",
                    "objects[0].components[0].fields.tga: component type Probe has no field \"tga\""},
        BrokenScene{"WrongFieldType",
                    R"({"objects":[{"id":1,"name":"x","components":[{"type":"Probe","fields":{"number":"7"}}]}]})",
                    "objects[0].components[0].fields.number: expected an integer, got string"},
        BrokenScene{"IntOutOfRange",
                    R"({"objects":[{"id":1,"name":"x","components":[{"type":"Probe","fields":{"number":2147483648}}]}]})",
                    "objects[0].components[0].fields.number: number out of range"},
        BrokenScene{"DanglingObjectRef",
                    R"({"objects":[{"id":1,"name":"x","components":[{"type":"Probe","fields":{"other":9}}]}]})",
                    "objects[0].components[0].fields.other: no object with id 9 in this scene"},
        BrokenScene{"ComponentRefToObjectWithoutIt",
                    R"({"objects":[{"id":1,"name":"x","components":[{"type":"Probe","fields":{"peer":2}}]},
                                   {"id":2,"name":"y"}]})",
                    "objects[0].components[0].fields.peer: object 2 has no Probe component"},
        BrokenScene{"DanglingButtonTarget",
                    R"({"objects":[{"id":1,"name":"b","components":[{"type":"Button","fields":{"onClick":[{"target":5,"method":"Ping"}]}}]}]})",
                    "objects[0].components[0].fields.onClick[0].target: no object with id 5 in this scene"},
        BrokenScene{"UnknownButtonMethod",
                    R"({"objects":[{"id":1,"name":"b","components":[{"type":"Probe"},{"type":"Button","fields":{"onClick":[{"target":1,"method":"Pong"}]}}]}]})",
                    "objects[0].components[1].fields.onClick[0].method: object 1 has no component with a method \"Pong\""},
        BrokenScene{"DuplicateId", R"({"objects":[{"id":1,"name":"x"},{"id":1,"name":"y"}]})",
                    "objects[1].id: duplicate id 1"},
        BrokenScene{"MissingName", R"({"objects":[{"id":1}]})", "objects[0].name: missing"},
        BrokenScene{"WrongActiveType", R"({"objects":[{"id":1,"name":"x","active":1}]})",
                    "objects[0].active: expected true or false, got integer"},
        BrokenScene{"DanglingParent", R"({"objects":[{"id":1,"name":"x","parent":3}]})",
                    "objects[0].parent: no object with id 3 in this scene"},
        BrokenScene{"ParentCycle", R"({"objects":[{"id":1,"name":"x","parent":2},{"id":2,"name":"y","parent":1}]})",
                    "objects[1].parent: the parent chain loops back to this object"},
        // Parent errors come at the first object, in file order, that links to
        // no object or closes a loop with the links before it.
        BrokenScene{"OwnParent", R"({"objects":[{"id":1,"name":"x","parent":1}]})",
                    "objects[0].parent: the parent chain loops back to this object"},
        BrokenScene{"FirstClosedOfTwoLoops",
                    R"({"objects":[{"id":1,"name":"a","parent":4},{"id":2,"name":"b","parent":3},
                                   {"id":3,"name":"c","parent":2},{"id":4,"name":"d","parent":1}]})",
                    "objects[2].parent: the parent chain loops back to this object"},
        BrokenScene{"LoopEnteredFromAChain",
                    R"({"objects":[{"id":1,"name":"a","parent":2},{"id":2,"name":"b","parent":3},
                                   {"id":3,"name":"c","parent":4},{"id":4,"name":"d","parent":2}]})",
                    "objects[3].parent: the parent chain loops back to this object"},
        BrokenScene{"DanglingParentBeforeTheLoopCloses",
                    R"({"objects":[{"id":1,"name":"a","parent":3},{"id":2,"name":"b","parent":9},
                                   {"id":3,"name":"c","parent":1}]})",
                    "objects[1].parent: no object with id 9 in this scene"},
        BrokenScene{"LoopClosedBeforeADanglingParent",
                    R"({"objects":[{"id":1,"name":"a","parent":2},{"id":2,"name":"b","parent":1},
                                   {"id":3,"name":"c","parent":9}]})",
                    "objects[1].parent: the parent chain loops back to this object"}),
    [](const auto& info) { return std::string(info.param.label); });
