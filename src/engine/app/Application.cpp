/*
 * Keeps the running application's facts, quit flag, URL handler, low-memory handlers and screen
 * density in one static object that the methods of Application and Screen share. ReadPackage
 * leaves that object alone: it turns app.json into an AppFacts, which takes effect once it is
 * passed to SetFacts. Until then Facts and Setting answer from a default AppFacts. Quit only
 * raises a flag for QuitRequested to report, while OpenURL and NotifyLowMemory call the registered
 * handlers directly.
 */
#include "engine/app/Application.h"

#include <map>

#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"

namespace engine {
namespace {

struct AppState {
  AppFacts facts;
  bool quitRequested = false;
  std::function<void(const std::string&)> openURL;
  std::map<int, std::function<void()>> lowMemory;
  int nextToken = 1;
  float dpi = 160.0f;
};

// Built on the first call, so code that runs during static initialisation can use it too.
AppState& State() {
  static AppState state;
  return state;
}

// A plain reverse-domain name: parts of letters, digits, '-' and '_' between
// single dots. Folders are named after it, so nothing else may pass ("..",
// "/", an empty part).
bool IsReverseDomainName(std::string_view id) {
  if (id.empty() || id.front() == '.' || id.back() == '.') return false;
  char previous = 0;
  for (char c : id) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    // A dot passes only after a character that is not a dot: "com.example" is accepted,
    // "com..example" fails at its second dot.
    if (!plain && !(c == '.' && previous != '.')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

AppFacts Application::ReadPackage(const std::filesystem::path& packageDir, const std::string& persistentDataPath) {
  auto file = packageDir / "app.json";
  std::string content;
  try {
    content = fs::ReadFile(file.string());
  } catch (const fs::ReadError&) {
    throw IOError("cannot read application package file " + file.string());
  }
  nlohmann::json doc;
  try {
    doc = json::Parse(content);
  } catch (const FormatError& e) {
    throw FormatError(file.string() + ": " + e.what());
  }
  if (!doc.is_object()) throw FormatError(file.string() + ": expected a JSON object");
  AppFacts facts;
  auto text = [&](const char* key, bool required) -> std::string {
    auto it = doc.find(key);
    // An optional key holding a non-string counts as absent; only a required one throws.
    if (it == doc.end() || !it->is_string()) {
      if (required) throw FormatError(file.string() + ": \"" + key + "\" must be a string");
      return {};
    }
    return it->get<std::string>();
  };
  facts.version = text("version", true);
  facts.identifier = text("identifier", true);
  if (!IsReverseDomainName(facts.identifier))
    throw FormatError(file.string() +
                      ": \"identifier\" must be a reverse-domain name (letters, digits, \"-\" and \"_\" between single "
                      "dots): " + json::Quoted(facts.identifier));
  // A missing, non-string or empty "firstScene" keeps the default set in AppFacts.
  if (auto first = text("firstScene", false); !first.empty()) facts.firstScene = first;
  // Normalising keeps a trailing slash, so "/opt/game/" is trimmed to "/opt/game" before
  // "/StreamingAssets" is appended. The size check stops a bare "/" from becoming empty.
  auto root = std::filesystem::absolute(packageDir).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  facts.dataPath = root;
  facts.streamingAssetsPath = root + "/StreamingAssets";
  facts.persistentDataPath = persistentDataPath;
  // Moved last, because the text lambda reads doc by reference.
  facts.settings = std::move(doc);
  return facts;
}

void Application::SetFacts(AppFacts facts) { State().facts = std::move(facts); }
const AppFacts& Application::Facts() { return State().facts; }

std::optional<std::string> Application::Setting(std::string_view key) {
  const auto& settings = State().facts.settings;
  if (!settings.is_object()) return std::nullopt;
  auto it = settings.find(std::string(key));
  if (it == settings.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void Application::Quit() { State().quitRequested = true; }
bool Application::QuitRequested() { return State().quitRequested; }

void Application::OpenURL(const std::string& url) {
  auto& s = State();
  if (s.openURL)
    s.openURL(url);
  else
    Log::Info("OpenURL: " + url);
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) {
  State().openURL = std::move(handler);
}

int Application::AddLowMemoryHandler(std::function<void()> handler) {
  auto& s = State();
  int token = s.nextToken++;
  s.lowMemory.emplace(token, std::move(handler));
  return token;
}

void Application::RemoveLowMemoryHandler(int token) { State().lowMemory.erase(token); }

void Application::NotifyLowMemory() {
  // Handlers run in order of registration, as the map is sorted by token. One removed during the
  // round still runs in it, and one added waits for the next.
  auto handlers = State().lowMemory;  // a handler may unregister itself
  for (auto& [token, handler] : handlers) handler();
}

// nextToken is not wound back, so a token kept from before the reset cannot remove a handler added
// after it.
void Application::ResetForTests() {
  auto& s = State();
  s.quitRequested = false;
  s.openURL = nullptr;
  s.lowMemory.clear();
  s.dpi = 160.0f;
}

float Screen::dpi() { return State().dpi; }
void Screen::SetDpi(float dpi) { State().dpi = dpi; }

}  // namespace engine
