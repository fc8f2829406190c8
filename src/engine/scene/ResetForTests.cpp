/*
 * Closes every scene first, then zeroes the frame count and clears the registered scene sources.
 */
#include "engine/scene/ResetForTests.h"

#include "engine/scene/SceneFrame.h"
#include "engine/scene/SceneSources.h"
#include "engine/scene/internal/RoutineRunner.h"

namespace engine::scene {

void ResetForTests() {
  CloseAll();
  detail::RoutineRunner::ResetFrameCount();
  scene_sources::ResetForTests();
}

}  // namespace engine::scene
