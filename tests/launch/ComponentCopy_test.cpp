/*
 * Checks that destroying a copied StartController takes away no low-memory warning but the copy's
 * own. Each check sends one notification and compares the whole list of captured warnings, so the
 * number of lines equals the number of live registrations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "launch/StartController.h"

namespace {

const std::string kWarning = "[Application.lowMemory] 内存不足！";

class ComponentCopy : public SceneFixture {
 protected:
  std::vector<std::string> WarningsOnLowMemory() {
    engine::CapturingLogSink log;
    engine::Application::NotifyLowMemory();
    return log.Lines(engine::LogLevel::Warning);
  }
};

TEST_F(ComponentCopy, CopiedStartControllerNeverWithdrawsTheOriginalsWarning) {
  auto* original = engine::GameObject::Create(engine::SceneManager::CreateScene("Start"), "StartController");
  original->AddComponent<StartController>();
  engine::Engine::Step();  // the original's Start registers its warning

  // No Step runs between copying and destroying, so this copy has registered nothing and one line
  // must remain.
  engine::Destroy(engine::Instantiate(*original));  // before the copy's own Start
  EXPECT_EQ(WarningsOnLowMemory(), std::vector<std::string>{kWarning});

  engine::GameObject* copy = engine::Instantiate(*original);
  engine::Engine::Step();
  EXPECT_EQ(WarningsOnLowMemory(), (std::vector<std::string>{kWarning, kWarning}));
  engine::Destroy(copy);
  EXPECT_EQ(WarningsOnLowMemory(), std::vector<std::string>{kWarning});
}

}  // namespace
