// Routines: C++20 coroutines run by the engine's frame loop on behalf of a
// component (Component::StartRoutine).
//
//   engine::Routine Wait(engine::AsyncOperation op) {
//     co_await op;                    // resumes in the first frame where op.IsDone()
//     co_await engine::NextFrame{};   // resumes in the next frame
//   }
//
// What a routine may await:
//   - engine::NextFrame{}: resumes in the next frame's routine phase.
//   - any x with a member `bool IsDone() const`: resumes in the routine phase
//     of the first later frame in which IsDone() is true (at once, without
//     suspending, when it is already true). An lvalue is held by reference
//     (it must outlive the wait); a temporary is moved into the coroutine
//     frame; a T* or std::shared_ptr<T> is held as given (a null pointer
//     throws NullReferenceError inside the routine).
//
// Ownership: a Routine owns its coroutine frame until it is handed to
// StartRoutine, which moves it into the engine's runner. The runner destroys
// the frame exactly once: when the body returns, when it throws (the error's
// what() is logged at error level and the routine is dropped), or when the
// routine is abandoned (its component destroyed, StopAllRoutines). Destroying
// the frame runs the destructors of everything the body holds, so RAII
// releases resources on every path. A Routine that is never started destroys
// its frame in its own destructor.
//
// Parameters of a coroutine function are copied into its frame, so pass what
// the routine keeps by value. Lambdas: see Component::StartRoutine.
// Main thread only.
#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/base/errors.h"

namespace engine {

struct NextFrame {};

template <class T>
concept Pollable = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // What the routine waits for: waitFn(waitObj); no waitFn = the next frame.
    const void* waitObj = nullptr;
    bool (*waitFn)(const void*) = nullptr;
    std::exception_ptr error;
    // Kept alive as long as the frame (e.g. the closure of a lambda coroutine).
    std::shared_ptr<void> keepAlive;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    auto await_transform(NextFrame) noexcept {
      struct Awaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) const noexcept {
          h.promise().waitObj = nullptr;
          h.promise().waitFn = nullptr;
        }
        void await_resume() const noexcept {}
      };
      return Awaiter{};
    }

    template <class T>
      requires Pollable<std::remove_cvref_t<T>>
    auto await_transform(T&& x) {
      using V = std::remove_cvref_t<T>;
      if constexpr (std::is_lvalue_reference_v<T>) {
        return PollAwaiter<V>{&x};
      } else {
        return OwningPollAwaiter<V>{std::move(x)};
      }
    }

    template <Pollable T>
    auto await_transform(T* x) {
      if (!x) throw NullReferenceError("a routine awaited a null object");
      return PollAwaiter<T>{x};
    }

    template <Pollable T>
    auto await_transform(std::shared_ptr<T> x) {
      if (!x) throw NullReferenceError("a routine awaited a null object");
      return SharedPollAwaiter<T>{std::move(x)};
    }
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Gives up ownership of the frame (the runner takes it).
  Handle Release() noexcept { return std::exchange(handle_, {}); }
  bool valid() const noexcept { return static_cast<bool>(handle_); }
  // Keeps `owner` alive exactly as long as the coroutine frame.
  void KeepAlive(std::shared_ptr<void> owner) {
    if (handle_) handle_.promise().keepAlive = std::move(owner);
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}

  template <class T>
  static bool Poll(const void* obj) {
    return static_cast<const T*>(obj)->IsDone();
  }

  template <class T>
  struct PollAwaiter {
    const T* obj;
    bool await_ready() const { return obj->IsDone(); }
    void await_suspend(Handle h) const noexcept {
      h.promise().waitObj = obj;
      h.promise().waitFn = &Poll<T>;
    }
    void await_resume() const noexcept {}
  };

  template <class T>
  struct OwningPollAwaiter {
    T obj;
    bool await_ready() const { return obj.IsDone(); }
    void await_suspend(Handle h) const noexcept {
      h.promise().waitObj = &obj;
      h.promise().waitFn = &Poll<T>;
    }
    void await_resume() const noexcept {}
  };

  template <class T>
  struct SharedPollAwaiter {
    std::shared_ptr<T> obj;
    bool await_ready() const { return obj->IsDone(); }
    void await_suspend(Handle h) const noexcept {
      h.promise().waitObj = obj.get();
      h.promise().waitFn = &Poll<T>;
    }
    void await_resume() const noexcept {}
  };

  Handle handle_;
};

}  // namespace engine
