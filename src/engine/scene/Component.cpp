#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/internal/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

Component::Component() = default;
Component::Component(const Component& other) : Object(other) {}

Component::~Component() {
  if (routineCount_ > 0) Lifecycle::AbandonRoutines(*this);
}

Scene Component::scene() const { return gameObject_ ? gameObject_->scene() : Scene(); }

void Component::StartRoutine(Routine routine) {
  auto handle = routine.Release();
  if (!handle) return;
  if (destroyed_ || !alive()) {
    handle.destroy();
    return;
  }
  auto& w = World::Get();
  auto record = std::make_unique<detail::RoutineRecord>();
  record->handle = handle;
  record->owner = this;
  record->suspendedFrame = w.frame;
  ++routineCount_;
  detail::RoutineRecord& ref = *record;
  w.routines.push_back(std::move(record));
  Lifecycle::Resume(ref);
}

void Component::StopAllRoutines() { Lifecycle::AbandonRoutines(*this); }

}  // namespace engine
