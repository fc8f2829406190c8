// Puts every class-wide state of the engine and the launch layer back to
// its start, as in a new process. Header only and free of the test
// framework, so that the benchmarks can use it too.
#pragma once

#include "engine/app/Application.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/base/FileSystem.h"
#include "engine/net/Http.h"
#include "engine/script/Interpreter.h"
#include "engine/app/Preferences.h"
#include "engine/app/StreamingAssets.h"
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
