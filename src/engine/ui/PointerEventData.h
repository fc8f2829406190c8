// PointerEventData: what the UI event system tells a handler about one
// pointer event: where the pointer was (screen pixels) and which button
// (0 left, 1 right, 2 middle). A reference type: handlers receive it shared
// (std::shared_ptr, or an ObjectRef made with FromShared). Main thread only.
#pragma once

#include <cstdint>

namespace engine::ui {

struct PointerEventData {
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t button = 0;
};

}  // namespace engine::ui
