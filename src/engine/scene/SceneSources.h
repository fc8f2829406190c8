// Where scenes come from besides the application package: an open scene
// bundle registers a provider of its scenes while it is open, so that they
// become loadable by name. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::scene_sources {

// Returns the scene's JSON text when the provider has a scene of that name.
using Provider = std::function<std::optional<std::string>(std::string_view sceneName)>;

// Returns a token for Remove.
int Add(Provider provider);
void Remove(int token);
// The scene text from the most recently added provider that has it.
std::optional<std::string> Find(std::string_view sceneName);

// Forgets every provider; tokens stay unique. Tests only.
void ResetForTests();

}  // namespace engine::scene_sources
