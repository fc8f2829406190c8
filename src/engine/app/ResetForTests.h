// Tests only: the app sub-area's class-wide state back to how a new process
// starts: application actions and handlers (Application::ResetForTests; the
// facts stay), the preference store and the streaming-assets reader.
// Main thread only.
#pragma once

namespace engine::app {

void ResetForTests();

}  // namespace engine::app
