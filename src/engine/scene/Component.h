// Component: the base of everything that is attached to a GameObject and run
// by the engine at fixed points.
//
// Lifecycle (all on the main thread, called by the engine, never by you):
//   Awake()     once, when the component is created and its object is active
//               in the hierarchy (for a scene load: after every object of the
//               scene exists and every field is set, before any Start of that
//               scene); otherwise when the object first becomes active.
//   Start()     once, before the component's first frame: for a scene load in
//               the frame the load completes, right after the scene's Awake
//               steps; for a component created later, in the start phase of
//               the frame (Engine::Step).
//   OnDestroy() once, when the component is destroyed (engine::Destroy of it,
//               its object, or its scene being closed), only if Awake ran.
// An exception thrown by any of these is caught at the component boundary
// and its what() is logged at error level; the engine goes on.
//
// A component type that scene files or Instantiate use is registered in
// ComponentTypes (engine/scene/ComponentTypes.h). Instantiate's copy of a
// component is a new one made by the type's factory with the registered
// fields copied over: everything else (a handler registration, a token, a
// cache) starts at its construction value, so a copy never holds what
// belongs to the original.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"

namespace engine {

class GameObject;
struct ComponentType;
namespace detail {
class ObjectTree;
class RoutineRunner;
}

class Component : public Object {
 public:
  ~Component() override;

  // The object this component is attached to (null only while detached
  // inside the engine).
  GameObject* gameObject() const { return gameObject_; }
  // The scene that holds this component's object.
  Scene scene() const;
  // The registered type of this component.
  const ComponentType& type() const { return *type_; }

  // Starts a routine owned by this component: its first step runs now,
  // synchronously, up to its first suspension; later steps run in the
  // routine phase of later frames. Destroying the component abandons it.
  // Starting a routine on a destroyed component drops it (frame destroyed).
  void StartRoutine(Routine routine);

  // Starts a routine from a lambda (or any callable) that returns Routine.
  // The callable is moved into storage that lives exactly as long as the
  // coroutine frame, so its captures stay valid in every step; what the
  // captures point to (a captured `this`, a reference) must itself outlive
  // the routine — a component's own members do, since destroying the
  // component abandons the routine first.
  template <class F>
    requires std::invocable<F&> && std::same_as<std::invoke_result_t<F&>, Routine>
  void StartRoutine(F callable) {
    auto holder = std::make_shared<F>(std::move(callable));
    Routine routine = (*holder)();
    routine.KeepAlive(std::move(holder));
    StartRoutine(std::move(routine));
  }

  // Abandons every routine of this component (the running one, if it calls
  // this, ends at its next suspension).
  void StopAllRoutines();

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 protected:
  Component();
  // Copies are made by the registered type (see above), never by copying.
  Component(const Component&) = delete;

  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnDestroy() {}

 private:
  // The engine's bookkeeping: lifecycle flags and owner (the object tree),
  // the routine count (the routine runner).
  friend class detail::ObjectTree;
  friend class detail::RoutineRunner;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  int routineCount_ = 0;
};

}  // namespace engine
