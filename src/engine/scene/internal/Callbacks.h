// Scene-internal: the boundary of engine callbacks (lifecycle steps, routine
// steps, button calls, frame hooks). While any callback runs, destroyed
// objects and components keep their memory; the object tree frees it once
// the depth is back at zero. The public side is in engine/scene/SceneFrame.h
// (RunCallback, InCallback). Main thread only.
#pragma once

#include <exception>

namespace engine::detail {

// Counts one callback in progress for as long as it lives.
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

  // Callbacks in progress now.
  static int Depth();
};

// Logs the error's what() at error level ("unknown exception" for a throw of
// something else).
void LogError(std::exception_ptr error);

}  // namespace engine::detail
