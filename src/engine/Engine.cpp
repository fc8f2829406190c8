/*
 * Runs the engine one frame at a time and keeps the frame hooks in one process-wide table. Step
 * gives scene::RunFrame a callback that polls HTTP, then runs the hooks. Most other calls forward
 * to the scene, UI or HTTP areas.
 */
#include "engine/Engine.h"

#include <map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/Http.h"
#include "engine/scene/ResetForTests.h"
#include "engine/scene/SceneFrame.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {

struct Hooks {
  std::map<int, std::function<void()>> byToken;  // in the order they were added
  int nextToken = 1;
};

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

void RunHooks() {
  auto& hooks = TheHooks().byToken;
  // Tokens are copied first because a hook may change the table. With 1, 2 and 3 held, if 1
  // removes 2 and adds 4, this pass runs 1 and 3.
  std::vector<int> tokens;
  for (auto& [token, hook] : hooks) tokens.push_back(token);
  for (int token : tokens) {
    auto it = hooks.find(token);
    if (it == hooks.end()) continue;
    auto hook = it->second;  // the hook may remove itself
    scene::RunCallback(hook);
  }
}

}  // namespace

void Engine::Startup() { ui::RegisterComponents(); }

void Engine::Step() {
  if (scene::InCallback()) {
    Log::Error("Engine::Step: called from inside a frame; ignored");
    return;
  }
  scene::RunFrame([] {
    // Requests see this frame's state of their transfers.
    http::PollFrame();
    RunHooks();
  });
}

std::uint64_t Engine::frameCount() { return scene::FrameCount(); }

bool Engine::Idle() { return scene::Idle(); }

int Engine::AddFrameHook(std::function<void()> hook) {
  auto& hooks = TheHooks();
  int token = hooks.nextToken++;
  hooks.byToken.emplace(token, std::move(hook));
  return token;
}

void Engine::RemoveFrameHook(int token) { TheHooks().byToken.erase(token); }

void Engine::Shutdown() {
  // Scenes close first, so OnDestroy steps run before the HTTP client stops.
  scene::CloseAll();
  http::Shutdown();
}

void Engine::ResetForTests() {
  scene::ResetForTests();
  // nextToken keeps counting, so an old token cannot remove a later hook.
  TheHooks().byToken.clear();
}

}  // namespace engine
