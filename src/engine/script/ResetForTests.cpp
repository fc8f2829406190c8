/*
 * Forwards to Interpreter::ResetForTests, which closes the Lua state and clears its pointer.
 */
#include "engine/script/ResetForTests.h"

#include "engine/script/Interpreter.h"

namespace engine::script {

void ResetForTests() {
  Interpreter::ResetForTests();
}

}  // namespace engine::script
