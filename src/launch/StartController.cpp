/*
 * Carries a launch from configuration to loaded game code. CheckVersion reads the configuration,
 * then starts a routine that fetches the version mapping and may change the build number; its
 * completion starts the common-bundle check, which either loads the game straight away or
 * downloads, checks and stores a new bundle first. The steps must keep that order, because the
 * build number goes into the later URL, the store folder and the preference key of the stored
 * hash. The configuration belongs to one controller, while the map, the open bundles and the
 * unload action are class-wide.
 */
#include "launch/StartController.h"

#include <variant>

#include "engine/app/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/net/Http.h"
#include "engine/script/Interpreter.h"
#include "engine/base/Log.h"
#include "engine/app/Preferences.h"
#include "engine/assets/Resources.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"
#include "engine/base/text.h"
#include "identity/Build.h"
#include "identity/CommonVersionInfo.h"
#include "launch/BundleTrust.h"
#include "launch/VersionMapping.h"

using engine::Log;
using engine::text::Format;

namespace {

// Bundles the host keeps open without listing them: the scene bundle, for
// the rest of the process, and a common bundle whose loading failed midway.
std::vector<std::shared_ptr<engine::AssetBundle>>& HeldBundles() {
  static std::vector<std::shared_ptr<engine::AssetBundle>> held;
  return held;
}

// Whether the host itself still holds path open (a common bundle whose
// loading stopped midway): a refused open says nothing about the file then.
bool HeldOpen(const std::string& path) {
  for (const auto& bundle : HeldBundles())
    if (bundle->IsLoaded() && bundle->path() == path) return true;
  return false;
}

std::string ServerMode() { return "internal-" + Build::BuildType().value_or(std::string()); }

bool Failed(const engine::http::Request& request) {
  auto result = request.result();
  return result == engine::http::Result::ConnectionError || result == engine::http::Result::ProtocolError;
}

// The error line for a request that brought no text to read; absent when
// its body can be read.
std::optional<std::string> AnswerProblem(const engine::http::Request& request) {
  // A transfer error is reported ahead of a missing body. Once this returns nullopt the text is
  // present and not empty, which is what lets callers dereference request.text() without a test of
  // their own.
  if (Failed(request)) return request.error();
  auto text = request.text();
  if (!text || text->empty()) return std::string("www.downloadHandler.text is empty");
  return std::nullopt;
}

// Logs the step's line and sends a GET for a text answer with the client's
// standard settings and its size limit for text.
engine::http::Request SendGet(const std::string& tag, const std::string& url) {
  Log::Info(tag + url);
  auto request = engine::http::Request::GetText(url);
  request.Send();
  return request;
}

}  // namespace

// LoadGameDLL loads the assemblies in exactly this order and stops at the first that is absent;
// DownloadCommonAB hands the same list to BundleTrust.
StartController::StartController()
    : AllHotUpdateDllNames{"QVGameBase.dll.bytes",      "QVEcsBase.dll.bytes",       "QVGameAssembly.dll.bytes",
                           "QVWorldSystems.dll.bytes",  "QVGameLauncher.dll.bytes",  "QVGameUISideMenu.dll.bytes",
                           "QVGameUIMailBox.dll.bytes", "QVTutorial.dll.bytes"} {}

void StartController::Start() {
  // The handler captures this, so OnDestroy has to take it back before the controller is gone.
  lowMemoryToken_ = engine::Application::AddLowMemoryHandler([this] { LowMemoryHandler(); });
  engine::DontDestroyOnLoad(gameObject());
}

void StartController::OnDestroy() {
  if (lowMemoryToken_) engine::Application::RemoveLowMemoryHandler(lowMemoryToken_);
  lowMemoryToken_ = 0;
}

void StartController::LowMemoryHandler() { Log::Warning("[Application.lowMemory] 内存不足！"); }

// --- configuration -------------------------------------------------------

void StartController::GetLocalConfig() {
  if (localConfig) return;
  // Stored before anything is read: a rejected layer is not read again.
  localConfig = std::make_shared<Meta::LocalConfig>();
  // Both layers write into one object and the build type's comes second, so its values win where
  // both files set the same one. With build type Dev, config/default.json is read first and
  // config/Dev.json laid over it.
  GetLocalConfig("default", *localConfig);
  GetLocalConfig(Build::BuildType().value_or(std::string()), *localConfig);
}

void StartController::GetLocalConfig(const std::string& fileName, Meta::LocalConfig& config) {
  std::string path = "config/" + fileName + ".json";
  if (!engine::StreamingAssets::FileExists(path)) {
    Log::Error("StreamingAssets 不存在文件 " + path);
    return;
  }
  std::string text = engine::StreamingAssets::ReadAllText(path);
  try {
    engine::json::FromJsonOverwrite(std::string_view(text), config);
  } catch (const engine::FormatError& e) {
    // Rethrown under the same type with the path added, so the message tells which layer was
    // rejected. CheckVersion reads the layers outside any routine, so the error reaches its
    // caller.
    throw engine::FormatError("StreamingAssets " + path + ": " + e.what());
  }
}

// --- the chain -----------------------------------------------------------

void StartController::CheckVersion(Progress checking, Completion checkSuccess) {
  GetLocalConfig();
  StartRoutine(DownloadVersionMapping([this, checking = std::move(checking), checkSuccess = std::move(checkSuccess)] {
    StartRoutine(DownloadCommonABVersion(checking, checkSuccess));
  }));
}

void StartController::StartDownloadVersionMapping(Completion downloadFinish) {
  StartRoutine(DownloadVersionMapping(std::move(downloadFinish)));
}

void StartController::StartDownloadCommonAB(Progress downloading, Completion downloadSuccess) {
  StartRoutine(DownloadCommonABVersion(std::move(downloading), std::move(downloadSuccess)));
}

engine::Routine StartController::DownloadVersionMapping(Completion downloadFinish) {
  if (!localConfig)
    throw engine::NullReferenceError("[DownloadVersionMapping] no configuration: CheckVersion has not run on this controller");
  std::string serverMode = ServerMode();
  auto templ = localConfig->GetDataVersionMappingURLFor(serverMode);
  if (!templ) throw engine::NullReferenceError("[DownloadVersionMapping] gdVersionMappingUrl is not set for " + serverMode);
  std::string url = Format(*templ, Build::PlayerPlatform());
  auto request = SendGet("[DownloadVersionMapping] ", url);
  co_await request;

  // A failed or empty answer is only logged: the chain goes on to downloadFinish with the build
  // number it already had.
  if (auto problem = AnswerProblem(request)) {
    Log::Error(*problem);
  } else {
    std::string body(*request.text());
    // Version 1.2.0 with build number 45 looks up the key 1.2.0_45.
    std::string key = Format("{0}_{1}", engine::Application::version(), Build::BuildNo());
    Log::Info("[VersionMapping] " + body);
    auto lookup = launch::LookUpVersionMapping(body, key);
    if (lookup.failure) throw engine::FormatError(*lookup.failure);
    // Has to come before downloadFinish, as the next routine puts the version and build number
    // into its URL. With nothing to adopt, Build stays as it is.
    if (lookup.adopt) Build::ReloadBuildInfo(lookup.adopt->version, lookup.adopt->buildNo);
  }
  if (!downloadFinish) throw engine::NullReferenceError("[DownloadVersionMapping] no completion action");
  downloadFinish();
}

engine::Routine StartController::DownloadCommonABVersion(Progress downloading, Completion downloadSuccess) {
  if (!localConfig)
    throw engine::NullReferenceError("[DownloadCommonABVersion] no configuration: CheckVersion has not run on this controller");
  std::string serverMode = ServerMode();
  auto templ = localConfig->GetDataABVersionURLFor(serverMode);
  if (!templ) throw engine::NullReferenceError("[DownloadCommonABVersion] gdAbVersionUrl is not set for " + serverMode);
  std::string url = Format(*templ, Build::PlayerPlatform(), Build::CurVersion(), Build::BuildNo());
  auto request = SendGet("[DownloadCommonABVersion] ", url);
  co_await request;

  // Unlike a failed mapping, this ends the chain: the game is not loaded and downloadSuccess is
  // not called.
  if (auto problem = AnswerProblem(request)) {
    Log::Error(*problem);
    co_return;
  }
  auto parsed = launch::ParseVersionRecord(*request.text());
  if (auto* failure = std::get_if<launch::LaunchFailure>(&parsed)) throw engine::FormatError(failure->text);
  auto& record = std::get<launch::VersionRecord>(parsed);

  auto packed = engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo");
  if (!packed) throw engine::LookupError("[DownloadCommonABVersion] the packed asset \"CommonVersionInfo\" is missing");
  // Passed as a function, so the preference store is read only if the decision calls for it. An
  // absent key gives nullopt, which keeps "no stored hash" apart from an empty one.
  auto stored = []() -> std::optional<std::string> {
    std::string key = GetCommonVersionKey();
    if (!engine::Preferences::HasKey(key)) return std::nullopt;
    return engine::Preferences::GetString(key);
  };
  if (launch::DecideDownload(record, packed->hash, stored) != launch::DownloadDecision::Download) {
    LoadGameDLL(downloadSuccess);
    co_return;
  }
  if (!localConfig->assetBundle || !localConfig->assetBundle->baseUrl)
    throw engine::NullReferenceError("[DownloadCommonABVersion] assetBundle.baseUrl is not set");
  std::string downloadUrl = Format(*localConfig->assetBundle->baseUrl, record.DownloadPath());
  StartRoutine(DownloadCommonAB(downloadUrl, std::move(record), downloading, downloadSuccess));
}

engine::Routine StartController::DownloadCommonAB(std::string url, launch::VersionRecord record, Progress downloading,
                                                  Completion downloadSuccess) {
  launch::BundleTrust trust(engine::Application::Setting("bundlePublicKey"), AllHotUpdateDllNames);
  // Each refusal is followed by co_return: the stored copy and its hash stay as they were, the
  // game is not loaded and downloadSuccess is not called.
  auto refuse = [&](const std::string& reason) {
    Log::Warning("Common ABDownload: Failed! from URL=" + url);
    Log::Warning(reason);
  };
  Log::Info("[DownloadCommonAB] " + url);
  // No body can match a negative size, so it is not asked for.
  if (auto failure = launch::BundleTrust::CheckSize(record)) {
    refuse(failure->text);
    co_return;
  }
  // The body goes to a temporary file in the store folder, so that storing
  // it is a rename; a bundle longer than the record's size is cut there.
  auto store = CommonBundleStore();
  if (auto failure = store.MakeFolder()) throw engine::IOError(failure->text);
  store.RemoveStaleTemporaries();
  // The size is not negative after CheckSize, so the cast cannot turn -1 into a limit of
  // 18446744073709551615.
  auto request = engine::http::Request::GetFile(url, store.folder(), dllABName, static_cast<std::uint64_t>(record.size));
  request.Send();
  // Polled once a frame instead of awaited, to report progress in between. No call follows the
  // last frame, so the final report may be below 1.
  while (!request.IsDone()) {
    if (!downloading) throw engine::NullReferenceError("[DownloadCommonAB] no progress callback");
    downloading(request.downloadProgress(), record.size);
    co_await engine::NextFrame{};
  }
  if (Failed(request)) {
    refuse(request.error());
    co_return;
  }
  launch::DownloadedBundle downloaded{request.filePath().value(), request.downloadedBytes(),
                                      request.sha256Hex().value()};
  if (auto failure = trust.Check(record, downloaded)) {
    refuse(failure->text);
    co_return;
  }
  UpdateDllAB(store, downloaded);
  // Written only once the new copy is in place. If UpdateDllAB throws, the old hash stays beside
  // the old copy; the other way round, a new hash would stand for old bytes and a later start
  // could skip the download.
  engine::Preferences::SetString(GetCommonVersionKey(), record.hash);
  LoadGameDLL(downloadSuccess);
}

std::string StartController::StoreFolder() {
  return launch::CommonStore::FolderFor(engine::Application::persistentDataPath(), engine::Application::identifier(),
                                        engine::Application::version(), Build::BuildNo());
}

// A mapping may change the build number while the process runs, so a store kept from earlier could
// point at another build's folder.
launch::CommonStore StartController::CommonBundleStore() {
  return launch::CommonStore(StoreFolder(), engine::Application::streamingAssetsPath() + "/BuiltInAB", dllABName);
}

void StartController::UpdateDllAB(const launch::CommonStore& store, const launch::DownloadedBundle& downloaded) {
  Log::Info("UpdateDllAB: " + store.folder());
  store.RemoveStaleTemporaries();
  // Replaced atomically: a failure midway keeps the previous copy whole.
  if (auto failure = store.Adopt(downloaded.path)) throw engine::IOError(failure->text);
  Log::Info("UpdateDllAB Success");
}

std::string StartController::GetCommonVersionKey() {
  // Version 1.2.0, build number 45 and build type Dev give 1.2.0-45-Dev-CommonVersion. The stored
  // copy's folder carries the same version and build number.
  return Format("{0}-{1}-{2}-CommonVersion", engine::Application::version(), Build::BuildNo(), Build::BuildType());
}

// --- game loading --------------------------------------------------------

launch::CommonStore::Opened StartController::ReadDllAB(const launch::CommonStore& store) {
  store.RemoveStaleTemporaries();
  return store.Open();
}

void StartController::DistrustStoredCopy(const launch::CommonStore& store) {
  // Its hash still matches, so every later start would open it again
  // without a new download.
  std::string warning = "load: the stored copy " + store.StoredPath() +
                        " does not load; it is removed with its stored hash, so the next start downloads it again";
  if (auto whyNot = store.RemoveStoredCopy()) warning += " (the copy stays: " + *whyNot + ")";
  // Deleted even when the file could not be removed; a hash left behind would keep that copy in
  // use.
  engine::Preferences::DeleteKey(GetCommonVersionKey());
  Log::Warning(warning);
}

void StartController::LoadGameDLL(Completion callback) {
  auto store = CommonBundleStore();
  const std::string& builtInFolder = store.builtInFolder();
  auto opened = ReadDllAB(store);
  auto dllAB = opened.bundle;
  if (!dllAB) {
    Log::Error("dllAB Load failed!");
    // The built-in copy is never removed, nor a stored one that the host itself holds open. Either
    // way this launch ends here without the callback.
    if (opened.stored && !HeldOpen(opened.path)) DistrustStoredCopy(store);
    return;
  }
  // Set when the copy itself fails to read (damaged, an assembly missing),
  // not when the interpreter rejects the code in it.
  bool unreadable = false;
  // Wraps only the reads from the bundle, so an IOError thrown by LoadAssembly does not mark the
  // copy as unreadable.
  auto read = [&](auto load) {
    try {
      return load();
    } catch (const engine::IOError&) {
      unreadable = true;
      throw;
    }
  };
  try {
    for (const auto& name : AllHotUpdateDllNames) {
      Log::Info(name);
      auto bytes = read([&] { return dllAB->LoadTextAssetBytes(name); });
      if (!bytes) {
        unreadable = true;
        throw engine::LookupError("load: the common bundle " + dllAB->path() + " has no game assembly " + name);
      }
      engine::Interpreter::LoadAssembly(*bytes, name);
    }
    ABMap = read([&] { return dllAB->LoadAsset<Utilities::AssetBundleMap>("AssetBundleMap.asset"); });
  } catch (...) {
    // The loading stops here and the common bundle stays open.
    HeldBundles().push_back(dllAB);
    // Code the interpreter rejects leaves the copy alone, since a new download under the same hash
    // would bring the same code.
    if (opened.stored && unreadable) DistrustStoredCopy(store);
    throw;
  }
  // False closes the bundle but keeps what was loaded from it, so ABMap stays usable.
  dllAB->Unload(false);

  // A bundle that does not open is skipped without a log line, whereas the scene bundle below is
  // required. These go into assetBundles, which UnloadAssetBundle closes; the scene bundle
  // outlives that call.
  for (const char* name : {"root", "ui_new", "builtin_sound", "so"}) {
    if (auto bundle = engine::AssetBundle::LoadFromFile(builtInFolder + "/" + name)) assetBundles.push_back(bundle);
  }
  std::string scenePath = builtInFolder + "/scene";
  auto sceneBundle = engine::AssetBundle::LoadFromFile(scenePath);
  if (!sceneBundle) {
    Log::Error(scenePath + " Load failed!");
    return;
  }
  HeldBundles().push_back(std::move(sceneBundle));
  if (callback) callback();
}

// --- class-wide surface --------------------------------------------------

void StartController::SetUnloadStartScene(Completion action) { UnloadStartSceneEvent = std::move(action); }

// The action is kept after it ran, so a second call runs it again; with none set, nothing happens.
void StartController::UnloadStartScene() {
  if (UnloadStartSceneEvent) {
    auto action = UnloadStartSceneEvent;  // the action may clear the stored one
    action();
  }
}

std::shared_ptr<Utilities::AssetBundleMap> StartController::GetAssetBundleMap() { return ABMap; }

void StartController::UnloadAssetBundle() {
  if (assetBundles.empty()) return;
  for (auto& bundle : assetBundles) bundle->Unload(false);
  assetBundles.clear();
}

const std::vector<std::shared_ptr<engine::AssetBundle>>& StartController::OpenBuiltInBundlesForTests() {
  return assetBundles;
}

// Stored files and preferences are left as they are; only state held in memory is reset.
void StartController::ResetForTests() {
  UnloadStartSceneEvent = nullptr;
  ABMap.reset();
  for (auto& bundle : assetBundles) bundle->Unload(false);
  assetBundles.clear();
  for (auto& bundle : HeldBundles()) bundle->Unload(false);
  HeldBundles().clear();
}
