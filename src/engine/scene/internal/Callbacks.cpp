/*
 * Counts nested callbacks in one shared depth and turns exceptions into log lines at the callback
 * boundary.
 */
#include "engine/scene/internal/Callbacks.h"

#include <exception>

#include "engine/base/Log.h"
#include "engine/scene/SceneFrame.h"

namespace engine {
namespace detail {
namespace {

int depth = 0;

}  // namespace

CallbackScope::CallbackScope() { ++depth; }
CallbackScope::~CallbackScope() { --depth; }
int CallbackScope::Depth() { return depth; }

void LogError(std::exception_ptr error) {
  try {
    // Rethrowing is how the stored exception regains its type; error must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("unknown exception");
  }
}

}  // namespace detail

namespace scene {

bool InCallback() { return detail::CallbackScope::Depth() != 0; }

void RunCallback(const std::function<void()>& fn) {
  detail::CallbackScope scope;
  try {
    fn();
  } catch (...) {
    // The scope is still open here, so logging counts as inside the callback.
    detail::LogError(std::current_exception());
  }
}

}  // namespace scene
}  // namespace engine
