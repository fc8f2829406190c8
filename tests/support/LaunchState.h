// Puts every class-wide state of the engine and the launch layer back to
// its start, as in a new process. Header only and free of the test
// framework, so that the benchmarks can use it too.
#pragma once

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/FileSystem.h"
#include "engine/Http.h"
#include "engine/Interpreter.h"
#include "engine/Preferences.h"
#include "engine/StreamingAssets.h"
#include "identity/Build.h"
#include "launch/StartController.h"

namespace testsupport {

inline void ResetLaunchState() {
  engine::Engine::ResetForTests();
  engine::Application::ResetForTests();
  engine::http::ResetForTests();
  engine::Preferences::ResetForTests();
  engine::StreamingAssets::ResetForTests();
  StartController::ResetForTests();
  engine::AssetBundle::ResetForTests();
  engine::Interpreter::ResetForTests();
  engine::fs::SetFaultForTests(engine::fs::Fault::None);
  Build::ResetForTests();
}

}  // namespace testsupport
