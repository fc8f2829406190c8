// Application facts and actions: what the running application package is and
// what it can ask of the platform. Facts come from the package's app.json and
// the player's options; tests set them directly with SetFacts.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct AppFacts {
  std::string version;              // the installed application's version text
  std::string identifier;           // e.g. "com.example.game"
  std::string streamingAssetsPath;  // <package>/StreamingAssets
  std::string persistentDataPath;   // the player's data folder for this application
  std::string dataPath;             // the package root
  std::string firstScene = "DontDestroyOnLoadScene";
  nlohmann::json settings = nlohmann::json::object();  // every key of app.json
};

class Application {
 public:
  Application() = delete;

  // Reads <packageDir>/app.json. Throws IOError when the file is missing or
  // unreadable, FormatError (naming the file) when it is malformed, lacks
  // "version" or "identifier", or the identifier is not a plain
  // reverse-domain name (folders are named after it). persistentDataPath is
  // taken as given.
  static AppFacts ReadPackage(const std::filesystem::path& packageDir, const std::string& persistentDataPath);

  static void SetFacts(AppFacts facts);
  static const AppFacts& Facts();

  static const std::string& version() { return Facts().version; }
  static const std::string& identifier() { return Facts().identifier; }
  static const std::string& streamingAssetsPath() { return Facts().streamingAssetsPath; }
  static const std::string& persistentDataPath() { return Facts().persistentDataPath; }
  static const std::string& dataPath() { return Facts().dataPath; }

  // A text setting of app.json by key; absent when missing or not a string.
  static std::optional<std::string> Setting(std::string_view key);

  // Actions.
  static void Quit();
  static bool QuitRequested();
  static void OpenURL(const std::string& url);
  // The player hands URLs to the desktop; tests capture them.
  static void SetOpenURLHandler(std::function<void(const std::string&)> handler);

  // Low-memory notification. Returns a token for RemoveLowMemoryHandler.
  static int AddLowMemoryHandler(std::function<void()> handler);
  static void RemoveLowMemoryHandler(int token);
  static void NotifyLowMemory();

  // Clears actions and handlers (facts stay). Tests only.
  static void ResetForTests();
};

class Screen {
 public:
  Screen() = delete;
  static float dpi();
  static void SetDpi(float dpi);
};

}  // namespace engine
