/*
 * An empty reset, so calling it at any time changes nothing.
 */
#include "engine/assets/ResetForTests.h"

namespace engine::assets {

void ResetForTests() {}

}  // namespace engine::assets
