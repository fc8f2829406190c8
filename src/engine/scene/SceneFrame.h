// The scene side of a frame, for the frame loop (engine/Engine.h): what the
// loop runs each frame and how it closes everything at the end. Code that
// only uses scenes and components does not need it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace engine::scene {

// Frames begun so far.
std::uint64_t FrameCount();

// True while an engine callback (a lifecycle step, a routine step, a frame
// hook, a button's call) runs; a frame must not begin then.
bool InCallback();

// Runs fn as an engine callback: an exception is caught and its what()
// logged at error level, and memory of what fn destroys stays until no
// callback runs.
void RunCallback(const std::function<void()>& fn);

// One frame: counts it, then, as one callback, runs `first` (the loop's own
// steps), the scene phase (scene requests made before this frame complete),
// the routine phase (each routine whose wait is over resumes) and the start
// phase (pending Start steps); then frees what was destroyed.
void RunFrame(const std::function<void()>& first);

// True when later frames have no scene work of their own: no routine alive,
// no scene request pending, no Start step queued.
bool Idle();

// Closes every scene and the keep-alive scene (OnDestroy of their
// components, routines abandoned) and drops pending scene requests.
void CloseAll();

}  // namespace engine::scene
