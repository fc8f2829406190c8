// Tests only: the script sub-area's class-wide state back to how a new
// process starts: the game state closed (the next use opens a fresh one; the
// registered modules stay, like code linked into the host). Main thread only.
#pragma once

namespace engine::script {

void ResetForTests();

}  // namespace engine::script
