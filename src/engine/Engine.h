// Engine: the frame loop, composing the engine's sub-areas. Step() runs one
// frame, in this order:
//   1. HTTP requests take their snapshot of this frame, then frame hooks
//      run in the order they were added;
//   2. scene requests made before this frame complete
//      (engine/scene/SceneManager.h): Awake of each new scene's components,
//      then their Start;
//   3. routines resume: each waiting routine whose condition holds, at most
//      once per frame, never in the frame in which it suspended;
//   4. pending Start steps run (components created or activated since).
// Tests call Step() frame by frame; the player paces it at a target rate.
// Main thread only; nothing here blocks.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Engine {
 public:
  Engine() = delete;

  // The engine's start-up: registers the component types the engine itself
  // brings (the UI model's "Text", "Image", "Button", "EventSystem"). Call
  // it before the first scene load; it may safely run again.
  static void Startup();

  static void Step();
  // Frames completed so far.
  static std::uint64_t frameCount();

  // True when later frames have nothing to do on their own: no routine alive,
  // no scene request pending, no Start step queued. Frame hooks and HTTP
  // transfers are not looked at.
  static bool Idle();

  // Returns a token for RemoveFrameHook. A hook added during a frame runs
  // from the next frame; one removed does not run again, also not later in
  // the same frame. An exception from a hook is logged at error level.
  static int AddFrameHook(std::function<void()> hook);
  static void RemoveFrameHook(int token);

  // Closes every scene and the keep-alive scene (OnDestroy of their
  // components, routines abandoned), drops pending scene requests and stops
  // the HTTP client's network thread. For the end of the process.
  static void Shutdown();

  // The scene sub-area's state (engine::scene::ResetForTests: every scene
  // closed, frame counter at zero), then no frame hook. Tests only.
  static void ResetForTests();
};

}  // namespace engine
