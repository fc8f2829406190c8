// AsyncOperation: the handle of a scene load or unload that the scene manager
// completes in a later frame. Copies share one state. A routine can
// `co_await` it; code can poll isDone(). Main thread only.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace engine {

class AsyncOperation {
 public:
  struct State {
    bool done = false;
    bool failed = false;
    Scene scene;
  };

  AsyncOperation() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->done; }
  bool IsDone() const { return state_->done; }
  // Done and not successful (unknown scene, broken scene file, invalid handle).
  bool failed() const { return state_->failed; }
  // The scene a load opened (valid once done and not failed).
  Scene scene() const { return state_->scene; }

  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
