/*
 * Keeps providers in the order they were added and asks the newest first, so a later one hides an
 * earlier one's scene of the same name.
 */
#include "engine/scene/SceneSources.h"

#include <utility>
#include <vector>

namespace engine::scene_sources {
namespace {

struct Slot {
  int token;
  Provider provider;
};

std::vector<Slot>& Slots() {
  static std::vector<Slot> slots;
  return slots;
}

// Left alone by ResetForTests, so an old token cannot remove a newer provider.
int nextToken = 1;

}  // namespace

int Add(Provider provider) {
  int token = nextToken++;
  Slots().push_back({token, std::move(provider)});
  return token;
}

void Remove(int token) {
  std::erase_if(Slots(), [token](const Slot& s) { return s.token == token; });
}

std::optional<std::string> Find(std::string_view sceneName) {
  auto& slots = Slots();
  for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    if (auto text = it->provider(sceneName)) return text;
  return std::nullopt;
}

void ResetForTests() { Slots().clear(); }

}  // namespace engine::scene_sources
