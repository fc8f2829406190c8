// Reader for files inside the application package's streaming-assets folder.
// Paths are relative to that folder and confined to it: a path that is
// absolute, would leave the folder (through "..") or leads out of it through
// a symbolic link counts as not found.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class StreamingAssets {
 public:
  StreamingAssets() = delete;

  // Takes the folder from Application::streamingAssetsPath().
  static void Initialize();
  static bool IsInitialized();
  static bool FileExists(std::string_view relativePath);
  // The whole file as text; throws IOError when it cannot be read.
  static std::string ReadAllText(std::string_view relativePath);

  static void ResetForTests();
};

}  // namespace engine
