// Scene files as the scene loader builds them, with the engine's and the
// launch sequence's component types registered as the player has them.
#include <cstdint>
#include <string_view>

#include "engine/base/errors.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UI.h"
#include "launch/LaunchComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::ui::RegisterComponents();
    RegisterLaunchComponents();
    return true;
  }();
  (void)ready;
  try {
    engine::SceneFile::Build(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::FormatError&) {
  }
  return 0;
}
