/*
 * Drives coroutine routines one step at a time, using a process-wide list of records and a frame
 * counter. Start adds a record and resumes it at once; from then on ResumeWaiting, which relies on
 * BeginFrame having advanced the counter, picks the records whose wait is over and passes them to
 * Resume. Abandoning marks a record dead and leaves a body that is still executing to Resume,
 * which destroys the frame once control returns. Dead records stay listed until ResumeWaiting
 * sweeps them or AbandonAll clears the list.
 */
#include "engine/scene/internal/RoutineRunner.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/internal/Callbacks.h"

namespace engine::detail {

struct RoutineRecord {
  Routine::Handle handle;
  Component* owner = nullptr;
  // Frame count at the last suspension: a routine that suspended in frame 5 is passed over until
  // the count reaches 6.
  std::uint64_t suspendedFrame = 0;
  bool running = false;
  bool dead = false;  // finished, failed or abandoned; frame destroyed or about to be
};

namespace {

struct Runner {
  std::vector<std::unique_ptr<RoutineRecord>> routines;
  std::uint64_t frame = 0;
};

Runner& TheRunner() {
  // Never destroyed: a component destroyed at exit still abandons its routines here.
  static Runner* runner = new Runner;
  return *runner;
}

}  // namespace

std::uint64_t RoutineRunner::Frame() { return TheRunner().frame; }
void RoutineRunner::BeginFrame() { ++TheRunner().frame; }
void RoutineRunner::ResetFrameCount() { TheRunner().frame = 0; }

bool RoutineRunner::AnyAlive() {
  for (const auto& r : TheRunner().routines)
    if (!r->dead) return true;
  return false;
}

void RoutineRunner::Start(Component& owner, Routine::Handle handle) {
  auto& runner = TheRunner();
  auto record = std::make_unique<RoutineRecord>();
  record->handle = handle;
  record->owner = &owner;
  record->suspendedFrame = runner.frame;
  ++owner.routineCount_;
  // The record lives on the heap, so this reference survives growth of the list when the routine
  // starts others.
  RoutineRecord& ref = *record;
  runner.routines.push_back(std::move(record));
  Resume(ref);
}

// Marks the record dead and detaches it from its owner.
void RoutineRunner::Release(RoutineRecord& r) {
  if (r.owner) --r.owner->routineCount_;
  r.owner = nullptr;
  r.dead = true;
}

void RoutineRunner::Abandon(Component& owner) {
  if (owner.routineCount_ == 0) return;
  std::vector<Routine::Handle> toDestroy;
  for (auto& record : TheRunner().routines) {
    RoutineRecord& r = *record;
    if (r.dead || r.owner != &owner) continue;
    Release(r);
    // A running body cannot be destroyed from inside itself; its handle stays in the record for
    // Resume to destroy.
    if (!r.running) toDestroy.push_back(std::exchange(r.handle, {}));
  }
  // Destroying a frame runs destructors that may call back into the engine.
  CallbackScope scope;
  for (auto h : toDestroy) h.destroy();
}

void RoutineRunner::Resume(RoutineRecord& r) {
  r.running = true;
  {
    CallbackScope scope;
    r.handle.resume();
  }
  r.running = false;
  auto& promise = r.handle.promise();
  bool failed = static_cast<bool>(promise.error);
  if (failed) LogError(promise.error);
  // A routine abandoned during its own step arrives with r.dead set and no owner, so the second
  // Release does not lower the count again.
  if (failed || r.handle.done() || r.dead) {
    Release(r);
    auto h = std::exchange(r.handle, {});
    CallbackScope scope;
    h.destroy();
    return;
  }
  r.suspendedFrame = TheRunner().frame;
}

void RoutineRunner::ResumeWaiting() {
  auto& runner = TheRunner();
  // Fixed before the loop: routines started by a resumed body are appended past n and not visited
  // in this pass.
  std::size_t n = runner.routines.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineRecord& r = *runner.routines[i];
    if (r.dead || r.running || r.suspendedFrame >= runner.frame) continue;
    auto& promise = r.handle.promise();
    if (promise.waitFn && !promise.waitFn(promise.waitObj)) continue;
    promise.waitFn = nullptr;
    promise.waitObj = nullptr;
    Resume(r);
  }
  std::erase_if(runner.routines, [](const std::unique_ptr<RoutineRecord>& r) { return r->dead && !r->running && !r->handle; });
}

void RoutineRunner::AbandonAll() {
  auto& routines = TheRunner().routines;
  // Indexed: destroying a frame may start another routine.
  for (std::size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord& r = *routines[i];
    if (r.dead || !r.handle) continue;
    Release(r);
    std::exchange(r.handle, {}).destroy();
  }
  routines.clear();
}

}  // namespace engine::detail
