/*
 * Calls the three resets in turn; each touches only its own class's state, so their order is free.
 */
#include "engine/app/ResetForTests.h"

#include "engine/app/Application.h"
#include "engine/app/Preferences.h"
#include "engine/app/StreamingAssets.h"

namespace engine::app {

void ResetForTests() {
  Application::ResetForTests();
  Preferences::ResetForTests();
  StreamingAssets::ResetForTests();
}

}  // namespace engine::app
