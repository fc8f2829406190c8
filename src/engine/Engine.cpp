#include "engine/Engine.h"

#include "engine/net/Http.h"

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/internal/World.h"

namespace engine {

using detail::Lifecycle;
using detail::World;

void Engine::Step() {
  auto& w = World::Get();
  if (w.callbackDepth != 0) {
    Log::Error("Engine::Step: called from inside a frame; ignored");
    return;
  }
  ++w.frame;
  Lifecycle::Guarded([&] {
    // Requests see this frame's state of their transfers.
    http::PollFrame();
    std::vector<int> tokens;
    for (auto& [token, hook] : w.hooks) tokens.push_back(token);
    for (int token : tokens) {
      auto it = w.hooks.find(token);
      if (it == w.hooks.end()) continue;
      auto hook = it->second;  // the hook may remove itself
      Lifecycle::Guarded(hook);
    }
    Lifecycle::ProcessSceneRequests();
    Lifecycle::ResumeRoutines();
    Lifecycle::RunPendingStarts();
  });
  Lifecycle::FreeGraveyardIfIdle();
}

std::uint64_t Engine::frameCount() { return World::Get().frame; }

bool Engine::Idle() {
  auto& w = World::Get();
  auto alive = [](const std::unique_ptr<detail::RoutineRecord>& r) { return !r->dead; };
  return w.requests.empty() && w.pendingStart.empty() && std::none_of(w.routines.begin(), w.routines.end(), alive);
}

int Engine::AddFrameHook(std::function<void()> hook) {
  auto& w = World::Get();
  int token = w.nextHookToken++;
  w.hooks.emplace(token, std::move(hook));
  return token;
}

void Engine::RemoveFrameHook(int token) { World::Get().hooks.erase(token); }

void Engine::Shutdown() {
  Lifecycle::Teardown();
  http::Shutdown();
}

void Engine::ResetForTests() {
  Lifecycle::Teardown();
  auto& w = World::Get();
  w.hooks.clear();
  w.frame = 0;
}

}  // namespace engine
