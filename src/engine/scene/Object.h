// Base of everything the engine owns and may destroy (objects, components),
// and Ptr<T>, the weak reference to one.
//
// Every Object gets an instance id that is never reused in the process. An
// object counts as alive from construction until it is destroyed through the
// engine (engine::Destroy) or deleted; a Ptr<T> to it then reads as null, so
// code that holds a reference across frames checks it instead of dangling.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/errors.h"

namespace engine {

class Object {
 public:
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  std::uint64_t InstanceId() const { return id_; }
  // False once the engine has destroyed the object.
  bool alive() const;
  static bool IsAlive(std::uint64_t instanceId);

 protected:
  Object();
  // A copy is a new object with an id of its own.
  Object(const Object&);

 private:
  friend void MarkDestroyed(Object& object);
  std::uint64_t id_;
};

// Ends the object's life as seen through Ptr and alive(); memory stays until
// its owner frees it. Engine-internal.
void MarkDestroyed(Object& object);

namespace detail {
// Throws NullReferenceError "the object reference is not set or the object
// was destroyed", followed by ": <component type>.<field>" when `reference`
// is a registered reference field of an alive component in a scene.
[[noreturn]] void ThrowNullReference(const void* reference);
}  // namespace detail

// A weak reference: null when never set or once the target has been destroyed.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* target) : target_(target), id_(target ? static_cast<const Object*>(target)->InstanceId() : 0) {}

  T* get() const { return target_ && Object::IsAlive(id_) ? target_ : nullptr; }
  // Throws NullReferenceError when the reference is null (see
  // detail::ThrowNullReference for its message).
  T* operator->() const {
    T* t = get();
    if (!t) detail::ThrowNullReference(this);
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ptr& other) const { return get() == other.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  T* target_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace engine
