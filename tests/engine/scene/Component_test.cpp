/*
 * Checks when a component's Awake, Start and OnDestroy run by comparing the exact sequence that
 * components append to the shared Events() list. Objects come from scene JSON, whose load takes
 * effect in the next Engine::Step(), or straight from code, where Awake runs inside AddComponent
 * and Start waits for the step. The list keeps growing through a test, so tests that care only
 * about later callbacks clear it first. Log sinks are created before the call that is expected to
 * fail, because they are read back afterwards.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"

using namespace enginetest;
using engine::Engine;
using engine::GameObject;
using engine::LoadSceneMode;
using engine::SceneManager;
using Strings = std::vector<std::string>;

namespace {

// Destroys its own object from Start; the engine must survive it.
class SelfDestroyer : public engine::Component {
 protected:
  // Destroy calls OnDestroy before it returns, yet this method goes on to call alive() on the same
  // component, so the object's memory has to last until Start has returned.
  void Start() override {
    Events().push_back("SelfDestroyer:Start");
    engine::Destroy(gameObject());
    Events().push_back(std::string("after destroy alive=") + (alive() ? "1" : "0"));
  }
  void OnDestroy() override { Events().push_back("SelfDestroyer:OnDestroy"); }
};

// Start records an event although Awake throws, so a test can tell whether a failed Awake also
// cancels the Start that follows.
class Thrower : public engine::Component {
 protected:
  void Awake() override { throw engine::FormatError("awake broke"); }
  void Start() override { Events().push_back("Thrower:Start"); }
};

// Holds a registration of its own, as launch components do: a low-memory
// handler added in Start and withdrawn in OnDestroy by a private token.
class MemoryWatcher : public engine::Component {
 public:
  std::string tag;     // registered field
  int lookups = 0;     // set from code only
 protected:
  void Start() override {
    // The handler captures this, so it must be withdrawn before the component goes away. It reads
    // tag when it is called, not when it is registered.
    token_ = engine::Application::AddLowMemoryHandler([this] { Events().push_back("low memory:" + tag); });
  }
  void OnDestroy() override {
    // Zero means Start never ran and nothing was registered.
    if (token_) engine::Application::RemoveLowMemoryHandler(token_);
    token_ = 0;
  }

 private:
  // Not a registered field, so a copy begins with 0. If the original's token were copied,
  // destroying the copy would withdraw the original's handler.
  int token_ = 0;
};

// Reads its two editor references in Start, as launch components do.
class Reacher : public engine::Component {
 public:
  engine::Ptr<GameObject> target;
  engine::Ptr<Probe> peer;
  // Dereferences target before peer, so with both unset the error names target. With only peer
  // unset, the "reached" event is already recorded when the error is thrown. Public so that a test
  // can call it again after Start.
  void Reach() {
    Events().push_back("reached " + target->name());
    Events().push_back("peer " + peer->tag);
  }

 protected:
  void Start() override { Reach(); }
};

// Runs fn and gives back the message of a null-reference error. Any other exception passes through
// to the test, and "(no error)" keeps a call that did not throw from matching an expected message.
std::string NullReferenceText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const engine::NullReferenceError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

class Lifecycle : public EngineFixture {};

TEST_F(Lifecycle, EverySceneAwakeRunsBeforeAnyStartInTheFrameTheLoadCompletes) {
  WriteProbeScene("S", {"a", "b", "c"});
  auto op = SceneManager::LoadSceneAsync("S", LoadSceneMode::Additive);
  EXPECT_FALSE(op.isDone());
  EXPECT_TRUE(Events().empty());
  // A pending load is not counted as a scene until the step that completes it.
  EXPECT_EQ(SceneManager::sceneCount(), 0);
  Engine::Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed());
  // Three objects make the phases visible: waking and starting each object in turn would give
  // Awake:a, Start:a, Awake:b instead.
  EXPECT_EQ(Events(), (Strings{"Awake:a", "Awake:b", "Awake:c", "Start:a", "Start:b", "Start:c"}));
  // A further frame must not start anything a second time.
  Engine::Step();
  EXPECT_EQ(Events().size(), 6u);
}

TEST_F(Lifecycle, InactiveObjectWakesWhenActivatedAndStartsInTheNextFrame) {
  // Inner has no "active" entry of its own; it is inactive only through its parent Panel.
  WriteScene("S", R"({"objects":[
    {"id":1,"name":"Panel","active":false},
    {"id":2,"name":"Inner","parent":1,"components":[{"type":"Probe","fields":{"tag":"inner"}}]}]})");
  SceneManager::LoadSceneAsync("S");
  Engine::Step();
  EXPECT_TRUE(Events().empty());
  auto* panel = SceneManager::GetSceneAt(0).GetRootGameObjects().at(0);
  EXPECT_FALSE(panel->children().at(0)->activeInHierarchy());
  panel->SetActive(true);
  // SetActive wakes the child before it returns, with no step in between; Start still waits for
  // the next frame.
  EXPECT_EQ(Events(), (Strings{"Awake:inner"}));
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"Awake:inner", "Start:inner"}));
  // Switching off and on again repeats neither Awake nor Start, so the count stays at 2.
  panel->SetActive(false);
  panel->SetActive(true);
  Engine::Step();
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(Lifecycle, ComponentAddedLaterWakesAtOnceAndStartsInTheStartPhase) {
  auto scene = SceneManager::CreateScene("Code");
  auto* obj = GameObject::Create(scene, "obj");
  auto* probe = obj->AddComponent<Probe>();
  // The tag is still empty here because AddComponent runs Awake before it returns. The value
  // assigned below is in time for Start only.
  EXPECT_EQ(Events(), (Strings{"Awake:"}));
  probe->tag = "p";
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"Awake:", "Start:p"}));
  EXPECT_EQ(obj->GetComponent<Probe>(), probe);
  EXPECT_EQ(probe->scene(), scene);
}

TEST_F(Lifecycle, DestroyRunsOnDestroyOnceAndClearsReferences) {
  auto scene = SceneManager::CreateScene("Code");
  auto* parent = GameObject::Create(scene, "parent");
  auto* child = GameObject::Create(scene, "child");
  child->SetParent(parent);
  auto* p1 = parent->AddComponent<Probe>();
  p1->tag = "parent";
  auto* p2 = child->AddComponent<Probe>();
  p2->tag = "child";
  engine::Ptr<Probe> ref(p2);
  engine::Ptr<GameObject> objRef(child);
  Events().clear();
  engine::Destroy(parent);
  // No step has run since Destroy, so OnDestroy is synchronous, and the parent's comes before the
  // child's.
  EXPECT_EQ(Events(), (Strings{"OnDestroy:parent", "OnDestroy:child"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objRef);
  // The reference throws once its target is destroyed, instead of reaching into the dead
  // component.
  EXPECT_THROW((void)ref->tag, engine::NullReferenceError);
  EXPECT_TRUE(scene.GetRootGameObjects().empty());
  engine::Destroy(objRef.get());  // null: nothing happens
  Engine::Step();
  // Both probes were destroyed before their first Start, so a count of 2 also shows that the
  // pending Starts were dropped.
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(Lifecycle, ObjectDestroyingItselfInsideStartIsSafe) {
  auto scene = SceneManager::CreateScene("Code");
  GameObject::Create(scene, "o")->AddComponent<SelfDestroyer>();
  Engine::Step();
  // OnDestroy stands between the two entries written by Start because Destroy runs it on the spot.
  EXPECT_EQ(Events(), (Strings{"SelfDestroyer:Start", "SelfDestroyer:OnDestroy", "after destroy alive=0"}));
  EXPECT_TRUE(scene.GetRootGameObjects().empty());
}

TEST_F(Lifecycle, ExceptionInAStepIsLoggedAndTheEngineGoesOn) {
  engine::CapturingLogSink log;
  auto scene = SceneManager::CreateScene("Code");
  // Awake throws inside this call, so the error has to be caught and logged there for the test to
  // get any further.
  GameObject::Create(scene, "o")->AddComponent<Thrower>();
  Engine::Step();
  EXPECT_EQ(log.Lines(engine::LogLevel::Error), (Strings{"awake broke"}));
  EXPECT_EQ(Events(), (Strings{"Thrower:Start"}));
}

TEST_F(Lifecycle, InstantiateCopiesFieldsAndRepointsReferencesInsideTheCopy) {
  // Field "other" holds the id of Outside, which lies outside the copied subtree, while "peer"
  // holds the id of Line, which lies inside it. Templates is inactive, so Console and Line do not
  // wake on load.
  WriteScene("S", R"({"objects":[
    {"id":1,"name":"Outside","components":[{"type":"Probe","fields":{"tag":"outside"}}]},
    {"id":2,"name":"Templates","active":false},
    {"id":3,"name":"Console","parent":2,"components":[
      {"type":"Probe","fields":{"tag":"console","number":7,"flag":true,"ratio":0.5,"other":1,"peer":4}}]},
    {"id":4,"name":"Line","parent":3,"components":[{"type":"Probe","fields":{"tag":"line"}}]}]})");
  SceneManager::LoadSceneAsync("S");
  Engine::Step();
  Events().clear();
  auto scene = SceneManager::GetSceneAt(0);
  // Roots keep file order: Outside is 0 and Templates is 1, whose first child is Console.
  GameObject* templ = scene.GetRootGameObjects().at(1)->children().at(0);
  GameObject* copy = engine::Instantiate(*templ);
  ASSERT_NE(copy, nullptr);
  // The copy becomes a root instead of a child of the inactive Templates, so it is active and
  // wakes during Instantiate.
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->scene(), scene);
  EXPECT_EQ(Events(), (Strings{"Awake:console", "Awake:line"}));
  auto* probe = copy->GetComponent<Probe>();
  EXPECT_EQ(probe->number, 7);
  EXPECT_TRUE(probe->flag);
  EXPECT_FLOAT_EQ(probe->ratio, 0.5f);
  EXPECT_EQ(probe->other.get(), scene.GetRootGameObjects().at(0));  // outside the copy: unchanged
  ASSERT_TRUE(probe->peer);
  EXPECT_EQ(probe->peer->gameObject(), copy->children().at(0));  // inside: the copy's child
  EXPECT_NE(probe->InstanceId(), templ->GetComponent<Probe>()->InstanceId());
  Engine::Step();
  // One Start for each copied probe; the originals under Templates are still asleep.
  EXPECT_EQ(Events(), (Strings{"Awake:console", "Awake:line", "Start:console", "Start:line"}));
}

TEST_F(Lifecycle, CopyGetsTheRegisteredFieldsAndNoneOfTheOriginalsPrivateState) {
  // Only tag is registered, so Instantiate leaves lookups and token_ at their initial values.
  engine::ComponentTypes::Register<MemoryWatcher>("MemoryWatcher").Field("tag", &MemoryWatcher::tag);
  auto scene = SceneManager::CreateScene("Code");
  auto* original = GameObject::Create(scene, "watcher")->AddComponent<MemoryWatcher>();
  original->tag = "original";
  original->lookups = 5;
  Engine::Step();  // the original's Start registers its handler

  // Destroyed before its own Start: it has nothing to withdraw.
  GameObject* early = engine::Instantiate(*original->gameObject());
  ASSERT_NE(early, nullptr);
  auto* earlyWatcher = early->GetComponent<MemoryWatcher>();
  EXPECT_EQ(earlyWatcher->tag, "original");
  EXPECT_EQ(earlyWatcher->lookups, 0);
  engine::Destroy(early);
  engine::Application::NotifyLowMemory();
  // The original still answers after the unstarted copy is destroyed. With a copied token, its
  // handler would be gone and the list empty.
  EXPECT_EQ(Events(), (Strings{"low memory:original"}));

  // Started: it withdraws only its own handler.
  GameObject* started = engine::Instantiate(*original->gameObject());
  // Start has not run on this copy yet; the step below registers its own handler.
  started->GetComponent<MemoryWatcher>()->tag = "copy";
  Engine::Step();
  Events().clear();
  engine::Application::NotifyLowMemory();
  EXPECT_EQ(Events(), (Strings{"low memory:original", "low memory:copy"}));
  engine::Destroy(started);
  Events().clear();
  engine::Application::NotifyLowMemory();
  EXPECT_EQ(Events(), (Strings{"low memory:original"}));
}

TEST_F(Lifecycle, KeptObjectSurvivesASingleLoadAndLeavesTheSceneList) {
  WriteProbeScene("A", {"kept", "gone"});
  WriteProbeScene("B", {"b"});
  SceneManager::LoadSceneAsync("A");
  Engine::Step();
  auto* kept = SceneManager::GetSceneAt(0).GetRootGameObjects().at(0);
  engine::DontDestroyOnLoad(kept);
  EXPECT_EQ(kept->scene(), SceneManager::keepAliveScene());
  EXPECT_EQ(SceneManager::keepAliveScene().name(), "DontDestroyOnLoad");
  Events().clear();
  SceneManager::LoadSceneAsync("B", LoadSceneMode::Single);
  Engine::Step();
  // The old scene is torn down before the new one wakes, and no OnDestroy appears for the kept
  // object.
  EXPECT_EQ(Events(), (Strings{"OnDestroy:gone", "Awake:b", "Start:b"}));
  EXPECT_TRUE(kept->alive());
  EXPECT_EQ(LoadedSceneNames(), (Strings{"B"}));
  // The keep-alive scene is absent from the loaded names, but its components are still found: the
  // kept probe plus the one in B.
  EXPECT_EQ(engine::FindComponents<Probe>().size(), 2u);
}

TEST_F(Lifecycle, MissingEditorReferenceNamesTheComponentTypeAndTheField) {
  // The type and field names given here are the ones that appear in the error, as in
  // "Reacher.target".
  engine::ComponentTypes::Register<Reacher>("Reacher").Field("target", &Reacher::target).Field("peer", &Reacher::peer);
  const std::string unset = "the object reference is not set or the object was destroyed";
  struct Case {
    const char* fields;
    Strings events;
    Strings errors;
  };
  const Case cases[] = {
      {"{}", {}, {unset + ": Reacher.target"}},
      {R"({"target": 1})", {"reached Holder"}, {unset + ": Reacher.peer"}},
      {R"({"target": 1, "peer": 1})", {"reached Holder", "peer p"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // The distance from the start of the array is the case's index, giving S0, S1 and S2. This
    // works only because c is a reference into the array, not a copy.
    std::string name = "S" + std::to_string(&c - cases);
    WriteScene(name, std::string(R"({"objects":[
      {"id":1,"name":"Holder","components":[{"type":"Probe","fields":{"tag":"p"}}]},
      {"id":2,"name":"R","components":[{"type":"Reacher","fields":)") + c.fields + "}]}]}");
    Events().clear();
    engine::CapturingLogSink log;
    // Additive mode leaves the Reachers of earlier cases loaded, so the lookup after the loop
    // picks from several.
    SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive);
    Engine::Step();
    // Holder comes first in the file, so its probe has started before the Reacher's Start adds the
    // case's own events.
    Strings events = {"Awake:p", "Start:p"};
    events.insert(events.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(log.Lines(engine::LogLevel::Error), c.errors);
  }

  // Set, but the target was destroyed since.
  auto* reacher = engine::FindComponents<Reacher>().back();
  engine::Destroy(reacher->target.get());
  EXPECT_EQ(NullReferenceText([&] { reacher->Reach(); }), unset + ": Reacher.target");
  // A reference that is no component's field keeps the plain text.
  engine::Ptr<GameObject> local;
  EXPECT_EQ(NullReferenceText([&] { (void)local->name(); }), unset);
}
