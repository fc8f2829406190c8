#include "launch/LaunchComponents.h"

#include "engine/ComponentTypes.h"
#include "launch/DragThresholdUtil.h"
#include "launch/SceneController.h"
#include "launch/VelmoraSDKIOSBase.h"

void RegisterLaunchComponents() {
  engine::ComponentTypes::Register<SceneController>("SceneController");
  engine::ComponentTypes::Register<VelmoraSDKIOSBase>("VelmoraSDKIOSBase");
  engine::ComponentTypes::Register<DragThresholdUtil>("DragThresholdUtil")
      .Field("EventSystem", &DragThresholdUtil::EventSystem);
}
