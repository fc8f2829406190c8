// Tests only: the assets sub-area's class-wide state back to how a new
// process starts. It has none today; a static added here is reset here.
// Main thread only.
#pragma once

namespace engine::assets {

void ResetForTests();

}  // namespace engine::assets
