// Tests only: the bundle sub-area's class-wide state back to how a new
// process starts: no bundle path counts as open. Main thread only.
#pragma once

namespace engine::bundle {

void ResetForTests();

}  // namespace engine::bundle
