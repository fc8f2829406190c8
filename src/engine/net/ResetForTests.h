// Tests only: the net sub-area's class-wide state back to how a new process
// starts: the HTTP client's network thread stopped and no extra CA trusted.
// Main thread only.
#pragma once

namespace engine::net {

void ResetForTests();

}  // namespace engine::net
