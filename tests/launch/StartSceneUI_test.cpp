// The start screen: consent across runs, the publisher notice, the debug
// console, the agreement pages, and the hand-over to the game's first scene.
#include "LaunchFixture.h"

namespace launchtest {
namespace {

// Every test starts with an empty mapping answer and a record that needs no download, so once
// consent is stored the check runs through to the game by itself. Tests write the package and any
// preferences first and call Boot afterwards, because the start screen reads them as it comes up.
class StartScreen : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    StartServer();
    ServeMapping("");
    ServeRecord("1.2.3", 45, "d#n#G#100");  // the packed hash: no download
  }
  // The log line marks the call that begins the unload, not its end, so StartScene can still be
  // loaded when this returns true.
  bool GameTookOver() { return RunUntilLogged(LogLevel::Info, "SceneChange: SceneHelper - calling UnloadSceneAsync StartScene"); }
};

TEST_F(StartScreen, ConsentIsAskedOnceAndStoredAsOne) {
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return FindButton("OK") != nullptr; }));
  // These extra frames give a premature request time to show up; without them the empty list would
  // prove little.
  Frames(20);
  EXPECT_TRUE(ServerRequests().empty()) << "no request may go out before consent";
  // The key has to be absent, not merely 0, because any stored integer passes as consent.
  EXPECT_FALSE(engine::Preferences::HasKey("PrivatePolicy"));

  ASSERT_TRUE(FindButton("OK")->Press());
  EXPECT_EQ(engine::Preferences::GetInt("PrivatePolicy", -1), 1);
  EXPECT_EQ(FindButton("OK"), nullptr) << "the consent panel is hidden";
  ASSERT_TRUE(GameTookOver());
  EXPECT_TRUE(Logged(LogLevel::Info, "SceneChange: SceneHelper - calling LoadSceneAsync LaunchScene"));
  EXPECT_TRUE(Logged(LogLevel::Info, "SceneChange: SceneHelper - new scene loaded LaunchScene"));
  EXPECT_TRUE(Logged(LogLevel::Info, "game: v1.2.3r45 map=3 tag=built-in"));

  // The next start goes straight to the check.
  NewRun();
  // Stored preferences outlive NewRun, so the 1 written above has to be enough to skip the panel.
  Boot();
  ASSERT_TRUE(RunUntilLogged(LogLevel::Info, "[DownloadVersionMapping] " + BaseUrl() + "/android/versionmapping.txt"));
  EXPECT_EQ(FindButton("OK"), nullptr);
  EXPECT_TRUE(GameTookOver());
}

TEST_F(StartScreen, AnyStoredIntegerCountsAsConsent) {
  WritePackage();
  engine::Preferences::SetInt("PrivatePolicy", 0);
  Boot();
  EXPECT_TRUE(GameTookOver());
  EXPECT_EQ(engine::Preferences::GetInt("PrivatePolicy", -1), 0) << "the stored value is not rewritten";
}

TEST_F(StartScreen, PublisherNotice) {
  struct Case {
    std::optional<std::string> stored;
    std::string shown;
  };
  // The case without a stored value must come first: preferences survive NewRun, so later in the
  // list it would see its predecessor's text. An empty stored string falls back to the editor
  // notice just like a missing one.
  for (const auto& c : std::vector<Case>{{std::nullopt, "editor notice"}, {"", "editor notice"}, {"Published by us", "Published by us"}}) {
    NewRun();
    WritePackage();
    if (c.stored) engine::Preferences::SetString("PUBLISH_INFO_KEY", *c.stored);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->awoken(); }));
    ASSERT_TRUE(Screen()->txt_publishInfo);
    EXPECT_EQ(Screen()->txt_publishInfo->text, c.shown) << "stored: " << c.stored.value_or("(none)");
  }
}

TEST_F(StartScreen, DebugConsoleOnlyInTestBuilds) {
  struct Case {
    std::string buildType;
    bool console;
  };
  // The last entry shows that the build type is compared with case: "dev" gets the console, "Dev"
  // does not.
  for (const auto& c : std::vector<Case>{{"dev", true}, {"cehua", true}, {"qa", true}, {"release", false}, {"duzidu", false}, {"Dev", false}}) {
    NewRun();
    WritePackage({.buildType = c.buildType});
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
    // Counting active objects catches both a hidden console and a second copy.
    int consoles = 0;
    for (auto* text : engine::FindComponents<engine::ui::Text>())
      if (text->text == "console" && text->gameObject()->activeInHierarchy()) ++consoles;
    EXPECT_EQ(consoles, c.console ? 1 : 0) << c.buildType;
  }
}

TEST_F(StartScreen, AgreementPagesOpenOnTheConfiguredServer) {
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return FindButton("UserAgreement") != nullptr; }));
  FindButton("UserAgreement")->Press();
  FindButton("PrivacyPolicy")->Press();
  // Pressing the first button again shows that a page can be opened repeatedly and that presses
  // are recorded in order.
  FindButton("UserAgreement")->Press();
  EXPECT_EQ(openedUrls_, (std::vector<std::string>{"https://agree.example.test/init/init/getRegster?gid=59",
                                                   "https://agree.example.test/init/init/getPrivacy?gid=59",
                                                   "https://agree.example.test/init/init/getRegster?gid=59"}));
  EXPECT_TRUE(ServerRequests().empty());
  EXPECT_NE(FindButton("OK"), nullptr) << "still waiting for consent";
}

TEST_F(StartScreen, CloseQuitsWithoutConsent) {
  WritePackage();
  Boot();
  ASSERT_TRUE(RunUntil([&] { return FindButton("Close") != nullptr; }));
  FindButton("Close")->Press();
  EXPECT_TRUE(engine::Application::QuitRequested());
  EXPECT_FALSE(engine::Preferences::HasKey("PrivatePolicy"));
}

TEST_F(StartScreen, UnloadStartSceneEarlyAndTwice) {
  WritePackage();
  StartController::UnloadStartScene();  // before any screen woke: nothing happens
  engine::Preferences::SetInt("PrivatePolicy", 1);
  Boot();
  ASSERT_TRUE(GameTookOver());
  // The unload is asynchronous, so the scene needs a few frames to go after its log line.
  Frames(3);
  EXPECT_FALSE(SceneLoaded("StartScene"));
  // Cleared so that the check below sees only what the second call logs.
  log_.Clear();
  StartController::UnloadStartScene();  // the action was cleared by the first
  Frames(2);
  EXPECT_TRUE(log_.Entries().empty());
  EXPECT_NE(Controller(), nullptr) << "the controller survives the start scene";
}

TEST_F(StartScreen, RestartRegistersTheNewScreensUnloadAction) {
  WritePackage();
  Boot();  // no consent: the screens wait, no chain runs
  ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->started(); }));
  // The old screen is already started, so waiting for that alone could succeed before the restart
  // has replaced it; the id tells the two apart.
  auto firstId = Screen()->InstanceId();
  SceneController::ReStartGame();
  ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr && Screen()->InstanceId() != firstId && Screen()->started(); }));
  log_.Clear();
  StartController::UnloadStartScene();
  // Exactly one entry means the first screen's action does not run as well.
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"SceneChange: SceneHelper - calling UnloadSceneAsync StartScene"});
  Frames(2);
  EXPECT_FALSE(SceneLoaded("StartScene"));
}

}  // namespace
}  // namespace launchtest
