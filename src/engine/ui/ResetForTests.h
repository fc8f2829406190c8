// Tests only: the ui sub-area's class-wide state back to how a new process
// starts. It has none today (its types live in the scene's registry); a
// static added here is reset here. Main thread only.
#pragma once

namespace engine::ui {

void ResetForTests();

}  // namespace engine::ui
