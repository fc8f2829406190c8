#include "launch/DragThresholdUtil.h"

#include <algorithm>
#include <limits>

#include "engine/app/Application.h"
#include "engine/base/Log.h"

namespace {

// Truncation toward zero to int32 with the platform's rule for values it
// cannot hold (infinities, NaN, out of range): the lowest int32.
std::int32_t TruncateToInt32(float v) {
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t DragThresholdUtil::ScaledThreshold(std::int32_t t, float d) {
  float product = d * static_cast<float>(t);  // float32: product first, then the division
  float v = product / 160.0f;
  std::int32_t s = TruncateToInt32(v);
  return std::max(t, s);
}

void DragThresholdUtil::Start() {
  engine::ui::EventSystem* events = EventSystem.get();
  if (!events) {
    engine::Log::Error("DragThresholdUtil: EventSystem is not set");
    return;
  }
  events->dragThreshold = ScaledThreshold(events->dragThreshold, engine::Screen::dpi());
}
