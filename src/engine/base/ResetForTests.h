// Tests only: the base sub-area's class-wide state back to how a new process
// starts: no injected file fault, the current culture the process locale's.
// Log sinks stay: each belongs to whoever attached it (a test's capturing
// sink among them). Main thread only.
#pragma once

namespace engine::base {

void ResetForTests();

}  // namespace engine::base
