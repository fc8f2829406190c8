// The game's first scene hands over to the loaded game code by name.
#include "LaunchFixture.h"
#include "launch/GameEntryPoint.h"

namespace launchtest {
namespace {

// Boots as far as a started controller and loads the game code, so that each test only has to
// create an entry component with a path and read the log.
class GameEntry : public LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    WritePackage();
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Controller() != nullptr && Controller()->started(); }));
    Controller()->LoadGameDLL(nullptr);
    // This chunk extends the Game table, so it can run only after LoadGameDLL has defined it. It
    // adds a function that raises an error and a value that is not a function.
    const char* extra = "Game.Broken = function() error('the game broke') end\nGame.Value = 5\n";
    engine::Interpreter::LoadAssembly(std::span(reinterpret_cast<const std::uint8_t*>(extra), std::strlen(extra)), "extra");
    log_.Clear();
  }
  // Runs an entry point with that path; returns the error lines.
  std::vector<std::string> Run(const std::string& path) {
    log_.Clear();
    auto scene = engine::SceneManager::CreateScene("Entry-" + path);
    auto* entry = engine::GameObject::Create(scene, "Game")->AddComponent<GameEntryPoint>();
    // The path must be in place before the frame below, which runs the entry.
    entry->entry = path;
    Frames(1);
    return log_.Lines(LogLevel::Error);
  }
};

TEST_F(GameEntry, CallsTheGameFunctionAtThePath) {
  EXPECT_TRUE(Run("Game.Launch").empty());
  EXPECT_TRUE(Logged(LogLevel::Info, "game: v1.2.3r45 map=3 tag=built-in"));
  EXPECT_TRUE(Logged(LogLevel::Info, "SceneChange: SceneHelper - calling UnloadSceneAsync StartScene"));
}

TEST_F(GameEntry, FailuresNameTheEntry) {
  struct Case {
    const char* path;
    const char* error;
  };
  // Game.Value is the number 5, so it is found but cannot be called. Game.Value.x tries to go
  // through that number, which counts as not defined.
  for (const auto& c : std::vector<Case>{
           {"Nope.Launch", "game entry \"Nope.Launch\" is not defined by the loaded game code"},
           {"Game.Missing", "game entry \"Game.Missing\" is not a function of the loaded game code"},
           {"Game.Value", "game entry \"Game.Value\" is not a function of the loaded game code"},
           {"Game.Value.x", "game entry \"Game.Value.x\" is not defined by the loaded game code"},
           {"Game.Broken", "the game broke"},
       }) {
    auto errors = Run(c.path);
    ASSERT_EQ(errors.size(), 1u) << c.path;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(errors[0].rfind("game entry \"" + std::string(c.path) + "\" failed: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
  // Checked after all five failures, so a value left behind by one of them would show here.
  EXPECT_EQ(lua_gettop(engine::Interpreter::State()), 0) << "the stack stays balanced";
}

}  // namespace
}  // namespace launchtest
