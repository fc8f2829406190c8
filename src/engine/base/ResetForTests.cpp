/*
 * Restores shared test state by delegating; the culture is re-read from the environment, not
 * remembered.
 */
#include "engine/base/ResetForTests.h"

#include "engine/base/FileSystem.h"
#include "engine/base/text.h"

namespace engine::base {

void ResetForTests() {
  fs::SetFaultForTests(fs::Fault::None);
  text::ResetCultureForTests();
}

}  // namespace engine::base
