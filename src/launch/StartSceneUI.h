// StartSceneUI: the start screen. Shows the publisher notice, asks once for
// consent, creates the debug console in test builds, starts the launch
// controller's check chain and, once the game is loaded, brings the game's
// first scene in additively. Main thread only.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UI.h"
#include "launch/StartController.h"

class StartSceneUI : public engine::Component {
 public:
  engine::Ptr<StartController> startController;
  engine::Ptr<engine::GameObject> debugConsoleTemplate;
  engine::Ptr<engine::GameObject> LogoEffect;
  engine::Ptr<engine::GameObject> DataCKGaugeBar;
  engine::Ptr<engine::ui::Image> DataCKGauge;
  engine::Ptr<engine::ui::Text> DataCKGaugeText;
  engine::Ptr<engine::ui::Text> txt_publishInfo;
  engine::Ptr<engine::GameObject> PrivatePolicyTips;

  void OnClickOkHandler();
  void OnClickCloseHandler();
  void OnClickUserAgreementHandler();
  void OnClickPrivatePolicyHandler();

  // "https://" + the "agreementServer" of app.json + path + "?gid=59".
  static std::string AgreementPageURL(const std::string& path);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void InitPublishInfo();
  void ShowPrivatePolicyTips();
  void LoadDebugConsole();
  void StartDownloadCommonAB();
  engine::Routine LoadNextSceneAsync(std::string newSceneName);
  void UnloadStartScene();

  engine::Ptr<engine::GameObject> debugConsoleInstance;
  std::string PrivatePolicykey = "PrivatePolicy";
  std::string NextSceneName = "LaunchScene";
};
