/*
 * Runs coroutines on a host component and checks, frame by frame, which part has run and when the
 * coroutine's frame is freed. StartRoutine runs the body up to its first suspension; each
 * Engine::Step() then resumes the routines whose awaited object is done. The helper routines keep
 * a Held as a local, so the counter it points to shows whether a frame was released, leaked or
 * released twice. Waiting routines refer to flags and counters owned by the test, which must
 * outlive them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Routine.h"
#include "engine/EngineFixture.h"

using namespace enginetest;
using engine::Engine;
using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::SceneManager;
using Strings = std::vector<std::string>;

namespace {

// Counts releases: proves a routine's frame is destroyed exactly once.
struct Held {
  // Written through in the destructor, so the counter has to outlive the routine.
  int* releases;
  explicit Held(int* r) : releases(r) {}
  // Without copies, one increment stands for exactly one constructed object.
  Held(const Held&) = delete;
  ~Held() { ++*releases; }
};

// Awaitable simply by having IsDone(); it knows nothing about coroutines.
struct Flag {
  bool done = false;
  bool IsDone() const { return done; }
};

class Host : public engine::Component {};

// The tag is taken by value so that it lives in the coroutine's frame; a reference to the caller's
// temporary would dangle after the first suspension.
Routine Steps(std::string tag, int* releases) {
  // Constructed when the body begins, so a routine that is never started adds nothing to the
  // counter.
  Held held(releases);
  Events().push_back(tag + ":1");
  co_await NextFrame{};
  Events().push_back(tag + ":2");
  co_await NextFrame{};
  Events().push_back(tag + ":3");
}

// The flag is taken by reference so that the routine sees the test change it while it waits.
Routine WaitFlag(const Flag& flag, int* releases) {
  Held held(releases);
  co_await flag;
  Events().push_back("flag seen");
}

// Throws after one suspension, so the error arises inside Engine::Step() and not inside
// StartRoutine.
Routine Fails(int* releases) {
  Held held(releases);
  co_await NextFrame{};
  throw engine::FormatError("bad answer");
}

}  // namespace

class Routines : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    scene_ = SceneManager::CreateScene("Code");
    host_ = GameObject::Create(scene_, "host")->AddComponent<Host>();
  }
  engine::Scene scene_;
  Host* host_ = nullptr;
  int releases_ = 0;
};

TEST_F(Routines, FirstStepRunsInsideStartRoutineAndEachLaterStepInItsOwnFrame) {
  host_->StartRoutine(Steps("r", &releases_));
  EXPECT_EQ(Events(), (Strings{"r:1"}));
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"r:1", "r:2"}));
  EXPECT_EQ(releases_, 0);
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"r:1", "r:2", "r:3"}));
  // The third part runs to the end of the body, and the frame is freed in that same step.
  EXPECT_EQ(releases_, 1);
  Engine::Step();
  EXPECT_EQ(releases_, 1);
}

TEST_F(Routines, AwaitedObjectResumesTheFirstFrameItIsDone) {
  Flag flag;
  host_->StartRoutine(WaitFlag(flag, &releases_));
  Engine::Step();
  Engine::Step();
  EXPECT_TRUE(Events().empty());
  flag.done = true;
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"flag seen"}));
  EXPECT_EQ(releases_, 1);
}

TEST_F(Routines, AwaitsPointersSharedPointersAndTemporaries) {
  auto shared = std::make_shared<Flag>();
  Flag plain;
  // The flag plain is captured by reference and shared by value, which gives the routine its own
  // share of the pointer.
  host_->StartRoutine([&, shared]() -> Routine {
    co_await &plain;
    Events().push_back("pointer");
    co_await shared;
    Events().push_back("shared");
    co_await Flag{true};  // already done: no suspension
    Events().push_back("temporary");
  });
  plain.done = true;
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"pointer"}));
  shared->done = true;
  Engine::Step();
  // One step yields two entries: shared resumes the routine, and the finished temporary lets it
  // run straight on.
  EXPECT_EQ(Events(), (Strings{"pointer", "shared", "temporary"}));
}

TEST_F(Routines, SceneLoadIsAwaitableAndResumesInTheFrameItCompletes) {
  WriteProbeScene("Next", {"n"});
  host_->StartRoutine([]() -> Routine {
    auto op = SceneManager::LoadSceneAsync("Next", engine::LoadSceneMode::Additive);
    co_await op;
    Events().push_back("loaded " + op.scene().name() + " at frame " + std::to_string(Engine::frameCount()));
  });
  Engine::Step();
  // The load is requested inside StartRoutine, so the first step completes it. The routine resumes
  // after the new scene's Awake and Start, still within frame 1.
  EXPECT_EQ(Events(), (Strings{"Awake:n", "Start:n", "loaded Next at frame 1"}));
}

TEST_F(Routines, ExceptionIsLoggedAndTheRoutineDroppedReleasingItsFrameOnce) {
  engine::CapturingLogSink log;
  host_->StartRoutine(Fails(&releases_));
  Engine::Step();
  EXPECT_EQ(log.Lines(engine::LogLevel::Error), (Strings{"bad answer"}));
  EXPECT_EQ(releases_, 1);
  Engine::Step();
  EXPECT_EQ(releases_, 1);
  // A single entry after two steps shows that the failed routine was not resumed again.
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(Routines, ExceptionInTheFirstStepIsLoggedToo) {
  engine::CapturingLogSink log;
  host_->StartRoutine([&]() -> Routine {
    Held held(&releases_);
    throw engine::LookupError("no server mode");
    // Never reached, but its presence makes the lambda a coroutine. Without it, the lambda would
    // be an ordinary function that throws straight at its caller.
    co_return;
  });
  EXPECT_EQ(log.Lines(engine::LogLevel::Error), (Strings{"no server mode"}));
  EXPECT_EQ(releases_, 1);
}

// Every way of abandoning a waiting routine releases its frame exactly once.
TEST_F(Routines, AbandonedRoutineReleasesExactlyOnce) {
  struct Case {
    const char* how;
    std::function<void(Host*, engine::Scene)> abandon;
  };
  std::vector<Case> cases = {
      {"destroy component", [](Host* h, engine::Scene) { engine::Destroy(h); }},
      {"destroy object", [](Host* h, engine::Scene) { engine::Destroy(h->gameObject()); }},
      {"unload scene", [](Host*, engine::Scene s) { SceneManager::UnloadSceneAsync(s); }},
      {"stop all", [](Host* h, engine::Scene) { h->StopAllRoutines(); }},
      {"shutdown", [](Host*, engine::Scene) { Engine::Shutdown(); }},
  };
  for (const auto& c : cases) {
    // Each case begins with a reset engine and builds its own scene and host instead of using the
    // fixture's.
    Engine::ResetForTests();
    auto scene = SceneManager::CreateScene("Code");
    auto* host = GameObject::Create(scene, "host")->AddComponent<Host>();
    int releases = 0;
    // Stays false, so WaitFlag cannot finish by itself and is released only by being abandoned.
    Flag never;
    host->StartRoutine(WaitFlag(never, &releases));
    host->StartRoutine(Steps("s", &releases));
    c.abandon(host, scene);
    // The unload takes effect only in a step; the further steps would expose a late second
    // release.
    Engine::Step();
    Engine::Step();
    Engine::Step();
    // One release for each of the two routines: fewer means a leaked frame, more means one freed
    // twice.
    EXPECT_EQ(releases, 2) << c.how;
  }
}

// The stop does not cut the running body short. It goes on to its next co_await, where the frame
// is freed within the same step.
TEST_F(Routines, StopAllFromInsideARoutineEndsItAtItsNextSuspension) {
  host_->StartRoutine([this]() -> Routine {
    Held held(&releases_);
    co_await NextFrame{};
    host_->StopAllRoutines();
    Events().push_back("still running");
    co_await NextFrame{};
    Events().push_back("never");
  });
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"still running"}));
  EXPECT_EQ(releases_, 1);
  Engine::Step();
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(Routines, DestroyingItsOwnObjectFromInsideIsSafe) {
  host_->StartRoutine([this]() -> Routine {
    Held held(&releases_);
    co_await NextFrame{};
    // The host is gone after this call, so the body must not touch host_ again.
    engine::Destroy(host_->gameObject());
    co_await NextFrame{};
    Events().push_back("never");
  });
  Engine::Step();
  EXPECT_EQ(releases_, 1);
  EXPECT_TRUE(Events().empty());
}

TEST_F(Routines, LambdaCapturesLiveAsLongAsTheRoutine) {
  auto text = std::make_shared<std::string>("kept");
  std::weak_ptr<std::string> watch = text;
  // A coroutine lambda reaches its captures through the closure object and does not copy them into
  // its frame, so the closure passed here has to be kept until the routine ends. It is mutable
  // because count changes inside it.
  host_->StartRoutine([text = std::move(text), count = 0]() mutable -> Routine {
    while (count < 2) {
      co_await NextFrame{};
      ++count;
      Events().push_back(*text + std::to_string(count));
    }
  });
  EXPECT_FALSE(watch.expired());
  Engine::Step();
  Engine::Step();
  EXPECT_EQ(Events(), (Strings{"kept1", "kept2"}));
  // The second step raises count to 2, which ends the loop and the routine and lets the captured
  // text go.
  EXPECT_TRUE(watch.expired());
}

TEST_F(Routines, NeverStartedRoutineReleasesItsFrame) {
  { Routine r = Steps("x", &releases_); }
  EXPECT_EQ(releases_, 0);  // the body never ran, so nothing was acquired
  EXPECT_TRUE(Events().empty());
  auto destroyed = std::make_shared<int>(0);
  std::weak_ptr<int> watch = destroyed;
  {
    // The parameter is moved into the coroutine's frame, so its lifetime reveals the frame's even
    // though the body never runs.
    Routine r = [](std::shared_ptr<int> p) -> Routine {
      (void)p;
      co_return;
    }(std::move(destroyed));
  }
  EXPECT_TRUE(watch.expired());
}

TEST_F(Routines, FrameHooksRunFirstAndCanBeRemoved) {
  Flag flag;
  host_->StartRoutine([&]() -> Routine {
    co_await flag;
    Events().push_back("routine");
  });
  int token = Engine::AddFrameHook([&] {
    Events().push_back("hook");
    flag.done = true;
  });
  Engine::Step();
  // Both entries in one step prove the order: had the hook run after the routines, the flag would
  // have been seen one frame later.
  EXPECT_EQ(Events(), (Strings{"hook", "routine"}));
  Engine::RemoveFrameHook(token);
  Engine::Step();
  // A hook that was still registered would have added a third entry.
  EXPECT_EQ(Events().size(), 2u);
  EXPECT_EQ(Engine::frameCount(), 2u);
}
