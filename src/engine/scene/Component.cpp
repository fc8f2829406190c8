/*
 * Ties a component's routines to its lifetime by handing them to RoutineRunner and abandoning them
 * on destruction.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/internal/RoutineRunner.h"

namespace engine {

using detail::RoutineRunner;

Component::Component() = default;

Component::~Component() {
  if (routineCount_ > 0) RoutineRunner::Abandon(*this);
}

Scene Component::scene() const { return gameObject_ ? gameObject_->scene() : Scene(); }

void Component::StartRoutine(Routine routine) {
  // From here this function owns the frame, so a refused start must destroy it.
  auto handle = routine.Release();
  if (!handle) return;
  if (destroyed_ || !alive()) {
    handle.destroy();
    return;
  }
  RoutineRunner::Start(*this, handle);
}

void Component::StopAllRoutines() { RoutineRunner::Abandon(*this); }

}  // namespace engine
