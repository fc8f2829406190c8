// Scene-internal: the routine runner. It holds every started routine with
// the component that owns it, resumes each waiting one at most once per
// frame (never in the frame in which it suspended) and destroys each
// coroutine frame exactly once: when the body ends or throws, or when the
// routine is abandoned. It keeps the frame count the frame loop advances.
// Never destroyed, like the object tree. Main thread only.
#pragma once

#include <cstdint>

#include "engine/scene/Routine.h"

namespace engine {
class Component;
}

namespace engine::detail {

struct RoutineRecord;

class RoutineRunner {
 public:
  RoutineRunner() = delete;

  // Frames begun so far.
  static std::uint64_t Frame();
  static void BeginFrame();
  static void ResetFrameCount();

  // Takes the frame and runs its first step now, up to its first suspension.
  static void Start(Component& owner, Routine::Handle handle);
  // Abandons every routine of the component (the running one ends at its
  // next suspension).
  static void Abandon(Component& owner);
  // The routine phase: resumes every routine whose wait is over.
  static void ResumeWaiting();
  // Abandons every routine left, also those of components in no scene.
  static void AbandonAll();
  // Whether a routine is alive (waiting or running).
  static bool AnyAlive();

 private:
  static void Resume(RoutineRecord& r);
  static void Release(RoutineRecord& r);
};

}  // namespace engine::detail
