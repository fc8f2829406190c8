/*
 * Binds the names written in scene files to C++ component types, and the names of their fields and
 * methods to members, so a loaded scene can create the components and fill them in. The engine is
 * started first; the registrations follow in one pass, each component's fields and methods chained
 * on its own Register call.
 */
#include "launch/LaunchComponents.h"

#include "engine/Engine.h"
#include "engine/scene/ComponentTypes.h"
#include "launch/DragThresholdUtil.h"
#include "launch/GameEntryPoint.h"
#include "launch/SceneController.h"
#include "launch/StartController.h"
#include "launch/StartSceneUI.h"
#include "launch/VelmoraSDKIOSBase.h"

void RegisterLaunchComponents() {
  engine::Engine::Startup();  // the launch scenes place the engine's UI components
  engine::ComponentTypes::Register<SceneController>("SceneController");
  engine::ComponentTypes::Register<VelmoraSDKIOSBase>("VelmoraSDKIOSBase");
  engine::ComponentTypes::Register<DragThresholdUtil>("DragThresholdUtil")
      .Field("EventSystem", &DragThresholdUtil::EventSystem);
  engine::ComponentTypes::Register<StartController>("StartController");
  // The quoted names are what scene files refer to: a C++ member can be renamed freely, while
  // changing its quoted name cuts off the scenes that use it.
  engine::ComponentTypes::Register<StartSceneUI>("StartSceneUI")
      .Field("startController", &StartSceneUI::startController)
      .Field("debugConsoleTemplate", &StartSceneUI::debugConsoleTemplate)
      .Field("LogoEffect", &StartSceneUI::LogoEffect)
      .Field("DataCKGaugeBar", &StartSceneUI::DataCKGaugeBar)
      .Field("DataCKGauge", &StartSceneUI::DataCKGauge)
      .Field("DataCKGaugeText", &StartSceneUI::DataCKGaugeText)
      .Field("txt_publishInfo", &StartSceneUI::txt_publishInfo)
      .Field("PrivatePolicyTips", &StartSceneUI::PrivatePolicyTips)
      .Method("OnClickOkHandler", &StartSceneUI::OnClickOkHandler)
      .Method("OnClickCloseHandler", &StartSceneUI::OnClickCloseHandler)
      .Method("OnClickUserAgreementHandler", &StartSceneUI::OnClickUserAgreementHandler)
      .Method("OnClickPrivatePolicyHandler", &StartSceneUI::OnClickPrivatePolicyHandler);
  engine::ComponentTypes::Register<GameEntryPoint>("GameEntryPoint").Field("entry", &GameEntryPoint::entry);
}
