#include "launch/StartController.h"

#include <filesystem>

#include "engine/app/Application.h"
#include "engine/base/FileSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/net/Http.h"
#include "engine/script/Interpreter.h"
#include "engine/base/Log.h"
#include "engine/app/Preferences.h"
#include "engine/assets/Resources.h"
#include "engine/net/Signature.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"
#include "engine/base/text.h"
#include "identity/Build.h"
#include "identity/CommonVersionInfo.h"

using engine::Log;
using engine::text::Format;

namespace {

// Bundles the host keeps open without listing them: the scene bundle, for
// the rest of the process, and a common bundle whose loading failed midway.
std::vector<std::shared_ptr<engine::AssetBundle>>& HeldBundles() {
  static std::vector<std::shared_ptr<engine::AssetBundle>> held;
  return held;
}

std::string ServerMode() { return "internal-" + Build::BuildType().value_or(std::string()); }

bool Failed(const engine::http::Request& request) {
  auto result = request.result();
  return result == engine::http::Result::ConnectionError || result == engine::http::Result::ProtocolError;
}

// The error line for a request that brought no text to read; absent when
// its body can be read.
std::optional<std::string> AnswerProblem(const engine::http::Request& request) {
  if (Failed(request)) return request.error();
  auto text = request.text();
  if (!text || text->empty()) return std::string("www.downloadHandler.text is empty");
  return std::nullopt;
}

// Logs the step's line and sends a GET with the client's standard settings.
engine::http::Request SendGet(const std::string& tag, const std::string& url) {
  Log::Info(tag + url);
  auto request = engine::http::Request::Get(url);
  request.Send();
  return request;
}

// Why a downloaded bundle may not be stored; absent when its signature holds.
std::optional<std::string> RejectUnsigned(std::span<const std::uint8_t> bytes,
                                          const std::optional<std::string>& signature) {
  auto publicKey = engine::Application::Setting("bundlePublicKey");
  if (!publicKey || publicKey->empty())
    return "verify: the application has no bundle signing key, so no download can be trusted";
  if (!signature || signature->empty()) return "verify: the version record carries no bundle signature";
  std::string whyNot;
  if (!engine::VerifyEd25519(bytes, engine::text::Trim(*signature), *publicKey, &whyNot))
    return "verify: the bundle signature does not hold: " + whyNot;
  return std::nullopt;
}

}  // namespace

StartController::StartController()
    : AllHotUpdateDllNames{"QVGameBase.dll.bytes",      "QVEcsBase.dll.bytes",       "QVGameAssembly.dll.bytes",
                           "QVWorldSystems.dll.bytes",  "QVGameLauncher.dll.bytes",  "QVGameUISideMenu.dll.bytes",
                           "QVGameUIMailBox.dll.bytes", "QVTutorial.dll.bytes"} {}

void StartController::Start() {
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

  if (auto problem = AnswerProblem(request)) {
    Log::Error(*problem);
  } else {
    std::string body(*request.text());
    std::string key = Format("{0}_{1}", engine::Application::version(), Build::BuildNo());
    Log::Info("[VersionMapping] " + body);
    for (const auto& line : engine::text::Split(body, '\n')) {
      auto fields = engine::text::Split(line, '=');
      if (fields[0] != key) continue;
      if (fields.size() < 2) throw engine::FormatError("[VersionMapping] the line for " + key + " has no \"=\"");
      if (fields[1] == key) continue;
      auto parts = engine::text::Split(fields[1], '_');
      if (parts.size() < 2)
        throw engine::FormatError("[VersionMapping] the target of " + key + " has no \"_\": " + fields[1]);
      std::int32_t buildNo = engine::text::ParseInt32(parts[1]);
      Build::ReloadBuildInfo(parts[0], buildNo);
      break;
    }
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

  if (auto problem = AnswerProblem(request)) {
    Log::Error(*problem);
    co_return;
  }
  std::string body(*request.text());
  auto fields = engine::text::Split(body, '#');
  if (fields.size() < 4)
    throw engine::FormatError("[DownloadCommonABVersion] the version record has " + std::to_string(fields.size()) +
                              " fields where 4 are needed: " + body);
  const std::string& bundleFolder = fields[0];
  const std::string& bundleName = fields[1];
  const std::string& hash = fields[2];
  std::int64_t size = 0;
  try {
    size = engine::text::ParseInt64(fields[3]);
  } catch (const engine::Error& e) {
    throw engine::FormatError(std::string("[DownloadCommonABVersion] bad size in the version record: ") + e.what());
  }

  auto packed = engine::Resources::Load<CommonVersionInfo>("CommonVersionInfo");
  if (!packed) throw engine::LookupError("[DownloadCommonABVersion] the packed asset \"CommonVersionInfo\" is missing");
  if (packed->hash == hash) {
    LoadGameDLL(downloadSuccess);
    co_return;
  }
  std::string key = GetCommonVersionKey();
  if (engine::Preferences::HasKey(key) && engine::Preferences::GetString(key) == hash) {
    LoadGameDLL(downloadSuccess);
    co_return;
  }
  if (!localConfig->assetBundle || !localConfig->assetBundle->baseUrl)
    throw engine::NullReferenceError("[DownloadCommonABVersion] assetBundle.baseUrl is not set");
  std::string downloadUrl = Format(*localConfig->assetBundle->baseUrl, bundleFolder + "/" + bundleName + "." + hash);
  std::optional<std::string> signature;
  if (fields.size() >= 5) signature = fields[4];
  StartRoutine(DownloadCommonAB(downloadUrl, hash, size, std::move(signature), downloading, downloadSuccess));
}

std::optional<std::string> StartController::RejectUnloadable(std::span<const std::uint8_t> bytes) const {
  // A stored copy that cannot be loaded would be opened on every later start
  // without a new download, so it is refused before it replaces anything.
  std::string whyNot;
  auto assets = engine::AssetBundle::AssetsOf(bytes, &whyNot);
  if (!assets) return "verify: the downloaded bundle does not open: " + whyNot;
  for (const auto& name : AllHotUpdateDllNames) {
    auto it = assets->find(name);
    if (it == assets->end() || it->second != engine::AssetBundle::kTextAssetType)
      return "verify: the downloaded bundle has no game assembly " + name;
  }
  return std::nullopt;
}

engine::Routine StartController::DownloadCommonAB(std::string url, std::string hash, std::int64_t size,
                                                  std::optional<std::string> signature, Progress downloading,
                                                  Completion downloadSuccess) {
  auto request = SendGet("[DownloadCommonAB] ", url);
  while (!request.IsDone()) {
    if (!downloading) throw engine::NullReferenceError("[DownloadCommonAB] no progress callback");
    downloading(request.downloadProgress(), size);
    co_await engine::NextFrame{};
  }
  std::optional<std::string> failure;
  if (Failed(request))
    failure = request.error();
  else
    failure = RejectUnsigned(request.bytes(), signature);
  if (!failure) failure = RejectUnloadable(request.bytes());
  if (failure) {
    Log::Warning("Common ABDownload: Failed! from URL=" + url);
    Log::Warning(*failure);
    co_return;
  }
  UpdateDllAB(request.bytes());
  engine::Preferences::SetString(GetCommonVersionKey(), hash);
  LoadGameDLL(downloadSuccess);
}

std::string StartController::StoreFolder() {
  return Format("{0}/{1}/{2}-{3}", engine::Application::persistentDataPath(), engine::Application::identifier(),
                engine::Application::version(), Build::BuildNo());
}

void StartController::UpdateDllAB(std::span<const std::uint8_t> dllData) {
  std::string folder = StoreFolder();
  Log::Info("UpdateDllAB: " + folder);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw engine::IOError("store: cannot create the folder " + folder + ": " + ec.message());
  }
  // Replaced atomically: a failure midway keeps the previous copy whole.
  try {
    engine::fs::WriteFileAtomic(folder + "/" + dllABName, dllData);
  } catch (const engine::IOError& e) {
    throw engine::IOError(std::string("store: ") + e.what());
  }
  Log::Info("UpdateDllAB Success");
}

std::string StartController::GetCommonVersionKey() {
  return Format("{0}-{1}-{2}-CommonVersion", engine::Application::version(), Build::BuildNo(), Build::BuildType());
}

// --- game loading --------------------------------------------------------

std::shared_ptr<engine::AssetBundle> StartController::ReadDllAB() {
  std::string folder = StoreFolder();
  std::string path = folder + "/" + dllABName;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec) && std::filesystem::is_regular_file(path, ec)) {
    Log::Info("LoadFromFile: " + path);
    return engine::AssetBundle::LoadFromFile(path);
  }
  return ReadLoaclDllAB();
}

std::shared_ptr<engine::AssetBundle> StartController::ReadLoaclDllAB() {
  std::string path = engine::Application::streamingAssetsPath() + "/BuiltInAB/" + dllABName;
  Log::Info("LoadFromFile: " + path);
  return engine::AssetBundle::LoadFromFile(path);
}

void StartController::LoadGameDLL(Completion callback) {
  std::string builtInFolder = engine::Application::streamingAssetsPath() + "/BuiltInAB";
  auto dllAB = ReadDllAB();
  if (!dllAB) {
    Log::Error("dllAB Load failed!");
    return;
  }
  try {
    for (const auto& name : AllHotUpdateDllNames) {
      Log::Info(name);
      auto bytes = dllAB->LoadTextAssetBytes(name);
      if (!bytes)
        throw engine::LookupError("load: the common bundle " + dllAB->path() + " has no game assembly " + name);
      engine::Interpreter::LoadAssembly(*bytes, name);
    }
    ABMap = dllAB->LoadAsset<Utilities::AssetBundleMap>("AssetBundleMap.asset");
  } catch (...) {
    // The loading stops here and the common bundle stays open.
    HeldBundles().push_back(dllAB);
    throw;
  }
  dllAB->Unload(false);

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

void StartController::ResetForTests() {
  UnloadStartSceneEvent = nullptr;
  ABMap.reset();
  for (auto& bundle : assetBundles) bundle->Unload(false);
  assetBundles.clear();
  for (auto& bundle : HeldBundles()) bundle->Unload(false);
  HeldBundles().clear();
}
