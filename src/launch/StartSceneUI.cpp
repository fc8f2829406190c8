#include "launch/StartSceneUI.h"

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/app/Preferences.h"
#include "engine/scene/SceneManager.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "identity/Build.h"

using engine::Log;

void StartSceneUI::Awake() {
  InitPublishInfo();
  // Held weakly: the action outlives this screen when the start scene is
  // closed without it (a restart), and must then do nothing.
  engine::Ptr<StartSceneUI> self(this);
  startController->SetUnloadStartScene([self] {
    if (auto* screen = self.get()) screen->UnloadStartScene();
  });
}

void StartSceneUI::InitPublishInfo() {
  if (!txt_publishInfo || !engine::Preferences::HasKey("PUBLISH_INFO_KEY")) return;
  std::string notice = engine::Preferences::GetString("PUBLISH_INFO_KEY");
  if (!notice.empty()) txt_publishInfo->text = notice;
}

void StartSceneUI::Start() {
  engine::StreamingAssets::Initialize();
  Build::LoadBuildInfo();
  ShowPrivatePolicyTips();
  if (Build::IsTestBuild()) LoadDebugConsole();
}

void StartSceneUI::ShowPrivatePolicyTips() {
  if (!engine::Preferences::HasKey(PrivatePolicykey)) {
    PrivatePolicyTips->SetActive(true);
  } else {
    PrivatePolicyTips->SetActive(false);
    StartDownloadCommonAB();
  }
}

void StartSceneUI::LoadDebugConsole() {
  if (debugConsoleInstance) return;
  auto* console = engine::Instantiate(*debugConsoleTemplate);
  if (!console) throw engine::Error("the debug console could not be created");
  console->SetActive(true);
  debugConsoleInstance = console;
}

void StartSceneUI::OnClickOkHandler() {
  engine::Preferences::SetInt(PrivatePolicykey, 1);
  PrivatePolicyTips->SetActive(false);
  StartDownloadCommonAB();
}

void StartSceneUI::OnClickCloseHandler() { engine::Application::Quit(); }

std::string StartSceneUI::AgreementPageURL(const std::string& path) {
  auto server = engine::Application::Setting("agreementServer");
  if (!server || server->empty())
    throw engine::LookupError("app.json has no \"agreementServer\" for the agreement pages");
  return "https://" + *server + path + "?gid=59";
}

void StartSceneUI::OnClickUserAgreementHandler() {
  engine::Application::OpenURL(AgreementPageURL("/init/init/getRegster"));
}

void StartSceneUI::OnClickPrivatePolicyHandler() {
  engine::Application::OpenURL(AgreementPageURL("/init/init/getPrivacy"));
}

void StartSceneUI::StartDownloadCommonAB() {
  engine::Ptr<StartSceneUI> self(this);
  startController->CheckVersion([](float, std::int64_t) {},
                                [self] {
                                  if (auto* screen = self.get())
                                    screen->StartRoutine(screen->LoadNextSceneAsync(screen->NextSceneName));
                                });
}

engine::Routine StartSceneUI::LoadNextSceneAsync(std::string newSceneName) {
  Log::Info("SceneChange: SceneHelper - calling LoadSceneAsync " + newSceneName);
  auto load = engine::SceneManager::LoadSceneAsync(newSceneName, engine::LoadSceneMode::Additive);
  co_await load;
  Log::Info("SceneChange: SceneHelper - new scene loaded " + newSceneName);
}

void StartSceneUI::UnloadStartScene() {
  startController->SetUnloadStartScene(nullptr);
  auto startScene = scene();
  Log::Info("SceneChange: SceneHelper - calling UnloadSceneAsync " + startScene.name());
  engine::SceneManager::UnloadSceneAsync(startScene);
}
