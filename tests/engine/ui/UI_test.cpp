/*
 * Loads one scene with an active and an inactive button and checks that activity decides which
 * buttons are listed and can be pressed, that a press calls the bound methods, and that component
 * fields arrive from the scene file.
 */
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "engine/EngineFixture.h"

using namespace enginetest;
using engine::Engine;
using engine::SceneManager;
using engine::ui::Button;
using Strings = std::vector<std::string>;

class UiModel : public EngineFixture {};

TEST_F(UiModel, ButtonCallsTheBoundMethodOnlyWhileActive) {
  WriteScene("S", R"({"objects":[
    {"id":1,"name":"Handler","components":[{"type":"Probe","fields":{"tag":"h"}}]},
    {"id":2,"name":"Panel","active":false},
    {"id":3,"name":"OkButton","parent":2,"components":[
      {"type":"Button","fields":{"onClick":[{"target":1,"method":"Ping"},{"target":1,"method":"Ping"}]}}]},
    {"id":4,"name":"Label","parent":3,"components":[{"type":"Text","fields":{"text":"同意"}}]},
    {"id":5,"name":"Plain","components":[{"type":"Button"}]},
    {"id":6,"name":"Events","components":[{"type":"EventSystem","fields":{"dragThreshold":12}}]},
    {"id":7,"name":"Logo","components":[{"type":"Image","fields":{"sprite":"logo","fillAmount":0.25}}]}]})");
  SceneManager::LoadSceneAsync("S");
  Engine::Step();
  // Drops the events of loading, so that what follows can only come from Press.
  Events().clear();
  auto buttons = Button::ActiveButtons();
  // OkButton's own flag is on, but its parent Panel is off. Plain has no text below it, so its
  // label is the object's name.
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->gameObject()->name(), "Plain");
  EXPECT_EQ(buttons[0]->label(), "Plain");
  auto* ok = engine::FindComponents<Button>().at(0);
  EXPECT_FALSE(ok->Press());
  EXPECT_TRUE(Events().empty());
  ok->gameObject()->parent()->SetActive(true);
  Engine::Step();
  EXPECT_EQ(Button::ActiveButtons().size(), 2u);
  EXPECT_EQ(ok->label(), "同意");
  EXPECT_TRUE(ok->Press());
  // The same target and method bound twice is called twice.
  EXPECT_EQ(Events(), (Strings{"Ping:h", "Ping:h"}));
  EXPECT_EQ(engine::FindComponents<engine::ui::EventSystem>().at(0)->dragThreshold, 12);
  EXPECT_FLOAT_EQ(engine::FindComponents<engine::ui::Image>().at(0)->fillAmount, 0.25f);
  // A destroyed target: the call does nothing.
  engine::Destroy(SceneManager::GetSceneAt(0).GetRootGameObjects().at(0));
  // Cleared after Destroy, which may log events of its own.
  Events().clear();
  // Still true: the result does not tell whether a target was reached.
  EXPECT_TRUE(ok->Press());
  EXPECT_TRUE(Events().empty());
}
