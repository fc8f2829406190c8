/*
 * Runs one frame of scene work in a fixed order and closes the scenes at the end, leaving the work
 * itself to the tree, the loader and the routine runner.
 */
#include "engine/scene/SceneFrame.h"

#include "engine/scene/internal/Callbacks.h"
#include "engine/scene/internal/ObjectTree.h"
#include "engine/scene/internal/RoutineRunner.h"
#include "engine/scene/internal/SceneLoading.h"

namespace engine::scene {

using detail::ObjectTree;
using detail::RoutineRunner;
using detail::SceneLoading;

std::uint64_t FrameCount() { return RoutineRunner::Frame(); }

void RunFrame(const std::function<void()>& first) {
  RoutineRunner::BeginFrame();
  RunCallback([&] {
    first();
    SceneLoading::ProcessRequests();
    RoutineRunner::ResumeWaiting();
    ObjectTree::RunPendingStarts();
  });
  ObjectTree::FreeDestroyedIfIdle();
}

bool Idle() {
  return !SceneLoading::HasRequests() && !ObjectTree::HasPendingStarts() && !RoutineRunner::AnyAlive();
}

void CloseAll() {
  SceneLoading::DropRequests();
  {
    detail::CallbackScope scope;
    ObjectTree::CloseAll();
    RoutineRunner::AbandonAll();
  }
  // Placed after the scope has ended: inside it the callback depth is above zero and nothing would
  // be freed.
  ObjectTree::FreeDestroyedIfIdle();
}

}  // namespace engine::scene
