// Tests only: the scene sub-area's class-wide state back to how a new
// process starts: every scene closed (scene::CloseAll), the frame count at
// zero, no scene source registered. The component type registry and the
// object ids stay: registrations are like code linked into the host, and an
// id is never reused. Main thread only.
#pragma once

namespace engine::scene {

void ResetForTests();

}  // namespace engine::scene
