// DragThresholdUtil: once, when it starts, raises the UI event system's drag
// threshold in proportion to the screen's pixel density (160 dpi = 1x).
// Denser screens get a larger threshold; the threshold is never lowered.
#pragma once

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/UI.h"

class DragThresholdUtil : public engine::Component {
 public:
  engine::Ptr<engine::ui::EventSystem> EventSystem;  // set in the scene

  // max(t, trunc(d * t / 160)) in float32; a quotient of +infinity (or one
  // outside int32) truncates to the lowest int32.
  static std::int32_t ScaledThreshold(std::int32_t t, float d);

 protected:
  void Start() override;
};
