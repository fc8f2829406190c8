// Puts every class-wide state of the engine and the launch layer back to
// its start, as in a new process: one call per engine sub-area (each resets
// its own statics in its ResetForTests), the frame loop's, and the launch
// layer's own. Header only and free of the test framework, so that the
// benchmarks can use it too.
#pragma once

#include "engine/Engine.h"
#include "engine/app/ResetForTests.h"
#include "engine/assets/ResetForTests.h"
#include "engine/base/ResetForTests.h"
#include "engine/bundle/ResetForTests.h"
#include "engine/net/ResetForTests.h"
#include "engine/script/ResetForTests.h"
#include "engine/ui/ResetForTests.h"
#include "identity/Build.h"
#include "launch/StartController.h"

namespace testsupport {

inline void ResetLaunchState() {
  engine::Engine::ResetForTests();  // the frame hooks and the scene sub-area
  engine::app::ResetForTests();
  engine::net::ResetForTests();
  StartController::ResetForTests();  // releases the bundles it holds open
  engine::bundle::ResetForTests();
  engine::script::ResetForTests();
  engine::assets::ResetForTests();
  engine::ui::ResetForTests();
  engine::base::ResetForTests();
  Build::ResetForTests();
}

}  // namespace testsupport
