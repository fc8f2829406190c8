// starthost: runs one application package as the engine's player would on a
// phone. See --help and README.md.
//
// Exit codes: 0 after a quit request or once --exit-on-scene has loaded;
// 1 when the first scene cannot be loaded; 2 for bad options, a missing or
// broken package or an unusable data folder; 3 when --max-frames is reached;
// 4 when a run with --exit-on-scene finds its launch stopped: a failure was
// logged (error or warning), the engine has nothing left to do (no routine,
// no scene request, no Start step, no live transfer), no button is active and
// the scene has not loaded, so nothing but a restart could bring it.
//
// Folders: the persistent-data path (Application::persistentDataPath) is the
// --data folder, by default $XDG_DATA_HOME/starthost/<identifier> (else
// ~/.local/share/starthost/<identifier>); the preference store is the file
// prefs.json in it, beside (never inside) the store folders the launch
// sequence makes there.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unicode/locid.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/Engine.h"
#include "engine/net/Http.h"
#include "engine/base/Log.h"
#include "engine/app/Preferences.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UI.h"
#include "engine/base/text.h"
#include "launch/HostModule.h"
#include "launch/LaunchComponents.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string DefaultDataRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/starthost";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/starthost";
}

void OpenWithDesktop(const std::string& url) {
  engine::Log::Info("OpenURL: " + url);
  pid_t pid;
  std::string program = "xdg-open";
  char* args[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, args, environ) == 0) waitpid(pid, nullptr, WNOHANG);
  posix_spawn_file_actions_destroy(&actions);
}

// The active buttons as the terminal shows them; printed when the set changes.
class ButtonPanel {
 public:
  explicit ButtonPanel(bool interactive) : interactive_(interactive) {}

  void Refresh() {
    current_ = engine::ui::Button::ActiveButtons();
    std::vector<std::string> shown;
    for (auto* b : current_) shown.push_back(b->gameObject()->name() + "\t" + b->label());
    if (shown == shown_) return;
    shown_ = shown;
    if (current_.empty()) {
      std::cout << "buttons: none" << std::endl;
      return;
    }
    std::cout << "buttons:\n";
    for (std::size_t i = 0; i < current_.size(); ++i) {
      std::string name = current_[i]->gameObject()->name();
      std::string label = current_[i]->label();
      std::cout << "  [" << i + 1 << "] " << name;
      if (label != name) std::cout << ": " << label;
      std::cout << "\n";
    }
    if (interactive_) std::cout << "press: type a number or a name, then Enter\n";
    std::cout << std::flush;
  }

  // Presses the active button of that object name or list number.
  bool Press(const std::string& choice) {
    engine::ui::Button* target = nullptr;
    for (auto* b : current_)
      if (b->gameObject()->name() == choice) target = target ? target : b;
    if (!target) {
      try {
        int n = engine::text::ParseInt32(choice);
        if (n >= 1 && n <= static_cast<int>(current_.size())) target = current_[n - 1];
      } catch (const engine::Error&) {
      }
    }
    if (!target) return false;
    std::cout << "pressed: " << target->gameObject()->name() << std::endl;
    target->Press();
    return true;
  }

 private:
  bool interactive_;
  std::vector<engine::ui::Button*> current_;
  std::vector<std::string> shown_;
};

// Lines typed on the terminal, read without blocking a frame.
class KeyboardLines {
 public:
  std::optional<std::string> Next() {
    if (open_) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      while (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
        char buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
          open_ = false;
          break;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
      }
    }
    auto nl = pending_.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = engine::text::Trim(pending_.substr(0, nl));
    pending_.erase(0, nl + 1);
    return line;
  }

 private:
  bool open_ = true;
  std::string pending_;
};

// Whether ICU has data for the culture name: an available locale itself, or
// an available language with no region or a known ISO 3166 region. ICU makes
// a locale of any name and falls back silently, so this is checked up front.
bool KnownCulture(const std::string& name) {
  icu::Locale locale = icu::Locale::createCanonical(name.c_str());
  if (locale.isBogus() || !*locale.getLanguage()) return false;
  std::int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  bool language = false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::string_view(available[i].getBaseName()) == locale.getBaseName()) return true;
    language = language || std::string_view(available[i].getLanguage()) == locale.getLanguage();
  }
  return language && (!*locale.getCountry() || *locale.getISO3Country());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"starthost: runs an application package"};
  cli.footer(
      "Exit codes:\n"
      "  0  a quit, or the --exit-on-scene scene has loaded\n"
      "  1  the first scene did not load\n"
      "  2  bad options, a missing or broken package, an unusable data folder or --ca-file\n"
      "  3  --max-frames reached\n"
      "  4  with --exit-on-scene: the launch stopped after a failure and the scene can no longer come;\n"
      "     the last line names the failure");
  std::string appDir;
  std::optional<std::string> dataDir;
  std::vector<std::string> presses;
  std::optional<std::string> exitOnScene;
  std::optional<std::uint64_t> maxFrames;
  double fps = 30;
  std::optional<std::string> caFile;
  std::optional<std::string> culture;
  std::optional<float> dpi;
  cli.add_option("--app", appDir, "application package folder (holds app.json)")->required();
  cli.add_option("--data", dataDir,
                 "persistent-data folder (default $XDG_DATA_HOME/starthost/<identifier>, "
                 "else ~/.local/share/starthost/<identifier>)");
  // The parser takes the word after --press whatever it is, so an option
  // there would silently become a button name.
  CLI::Validator objectName(
      [](std::string& value) -> std::string {
        if (value.empty()) return "needs an object name, got an empty text";
        if (value.front() == '-') return "needs an object name, got \"" + value + "\", which is taken for an option";
        return {};
      },
      "");
  cli.add_option("--press", presses,
                 "press the button of this object name once it is active (repeatable, in order; "
                 "a name may not begin with '-')")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(objectName)
      ->type_name("NAME");
  cli.add_option("--exit-on-scene", exitOnScene,
                 "exit 0 once the scene of this name has loaded, 4 once the launch has stopped without it");
  cli.add_option("--max-frames", maxFrames, "exit 3 after this many frames")->check(CLI::PositiveNumber);
  cli.add_option("--fps", fps, "frames per second (default 30)")->check(CLI::Range(1.0, 10000.0));
  cli.add_option("--ca-file", caFile, "an extra trusted CA certificate file (PEM)");
  CLI::Validator knownCulture(
      [](std::string& value) -> std::string {
        return KnownCulture(value) ? std::string() : "ICU knows no culture \"" + value + "\"";
      },
      "");
  cli.add_option("--culture", culture,
                 "culture of text operations, a name ICU knows such as tr_TR (default: the process locale)")
      ->check(knownCulture)
      ->type_name("NAME");
  cli.add_option("--dpi", dpi, "screen pixel density (default 160)")->check(CLI::NonNegativeNumber);
  cli.set_version_flag("--version", std::string("starthost ") + STARTHOST_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;  // --help and --version end here with 0
  }

  // The last failure logged, which the line of a stopped launch names.
  std::optional<std::string> lastFailure;
  engine::Log::AddSink([&lastFailure](engine::LogLevel level, std::string_view text) {
    std::cerr << engine::LogLevelName(level) << ": " << text << "\n" << std::flush;
    if (level != engine::LogLevel::Info) lastFailure = std::string(text);
  });

  engine::AppFacts facts;
  try {
    facts = engine::Application::ReadPackage(appDir, "");
  } catch (const engine::Error& e) {
    engine::Log::Error(std::string("cannot run the application package: ") + e.what());
    return 2;
  }
  std::string data = dataDir ? *dataDir : DefaultDataRoot() + "/" + facts.identifier;
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data)) {
    engine::Log::Error("cannot use the data folder " + data + ": " + (ec ? ec.message() : "not a folder"));
    return 2;
  }
  facts.persistentDataPath = fs::absolute(data).lexically_normal().string();
  engine::Application::SetFacts(facts);
  engine::Preferences::Open(facts.persistentDataPath + "/prefs.json");
  if (culture) engine::text::SetCurrentCulture(*culture);
  if (dpi) engine::Screen::SetDpi(*dpi);

  if (caFile) {
    try {
      engine::http::SetExtraCaFile(*caFile);
    } catch (const engine::Error& e) {
      engine::Log::Error(std::string("cannot use --ca-file: ") + e.what());
      return 2;
    }
  }

  bool interactive = ::isatty(STDIN_FILENO) != 0;
  if (interactive) engine::Application::SetOpenURLHandler(OpenWithDesktop);

  engine::Engine::Startup();
  RegisterLaunchComponents();
  launch::RegisterHostModule();
  auto first = engine::SceneManager::LoadSceneAsync(facts.firstScene, engine::LoadSceneMode::Single);

  ButtonPanel panel(interactive);
  KeyboardLines keyboard;
  std::deque<std::string> scripted(presses.begin(), presses.end());
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
  auto next = std::chrono::steady_clock::now();
  int code = 0;
  for (;;) {
    engine::Engine::Step();
    if (engine::Application::QuitRequested()) break;
    if (first.failed()) {
      engine::Log::Error("cannot start: the first scene \"" + facts.firstScene + "\" did not load");
      code = 1;
      break;
    }
    if (exitOnScene && engine::SceneManager::GetSceneByName(*exitOnScene).IsValid()) break;
    panel.Refresh();
    bool pressed = false;
    if (!scripted.empty()) {
      pressed = panel.Press(scripted.front());
      if (pressed) scripted.pop_front();
    } else if (interactive) {
      auto line = keyboard.Next();
      pressed = line && !line->empty() && panel.Press(*line);
      if (line && !line->empty() && !pressed) std::cout << "no active button \"" << *line << "\"" << std::endl;
    }
    // Nothing left that could bring the scene: no work in the engine, no
    // transfer, no button to press. Runs without --exit-on-scene wait, as
    // the start screen does.
    if (exitOnScene && lastFailure && !pressed && engine::Engine::Idle() && engine::http::LiveRequestCount() == 0 &&
        engine::ui::Button::ActiveButtons().empty()) {
      std::string failure = *lastFailure;
      std::replace(failure.begin(), failure.end(), '\n', ' ');
      engine::Log::Error("the launch stopped after the failure: " + failure);
      code = 4;
      break;
    }
    if (maxFrames && engine::Engine::frameCount() >= *maxFrames) {
      engine::Log::Error("stopped after " + std::to_string(*maxFrames) + " frames (--max-frames)");
      code = 3;
      break;
    }
    next += period;
    auto now = std::chrono::steady_clock::now();
    if (next < now)
      next = now;  // a slow frame does not make the following ones rush
    else if (engine::http::WaitForCompletion(next))
      next = std::chrono::steady_clock::now();  // a finished transfer starts the next frame at once
  }
  engine::Engine::Shutdown();
  return code;
}
