/*
 * Does nothing, because this area has no static state to clear.
 */
#include "engine/ui/ResetForTests.h"

namespace engine::ui {

void ResetForTests() {}

}  // namespace engine::ui
