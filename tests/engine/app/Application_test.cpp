/*
 * Exercises ReadPackage on app.json files written to a temporary folder, and SetFacts with the
 * static getters that serve the result. A good document yields facts with absolute, normalised
 * paths and a default first scene. A file that cannot be read raises IOError, while a readable but
 * unsuitable one raises FormatError.
 */
#include "engine/app/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/EngineTestFolder.h"
#include "engine/base/errors.h"

TEST(ApplicationReadPackage, ReadsFactsFromAppJson) {
  EngineTestFolder folder;
  folder.Write("pkg/app.json", R"({"version": "1.2.3", "identifier": "com.test.app", "agreementServer": "h",
      "port": 8443})");
  // Appending "" gives the path a trailing separator. The expected root is built without one, so
  // dataPath must come out the same however the folder was written.
  auto facts = engine::Application::ReadPackage(folder.root() / "pkg" / "", "/data/x");
  auto root = std::filesystem::absolute(folder.root() / "pkg").lexically_normal().string();
  EXPECT_EQ(facts.version, "1.2.3");
  EXPECT_EQ(facts.identifier, "com.test.app");
  EXPECT_EQ(facts.dataPath, root);
  EXPECT_EQ(facts.streamingAssetsPath, root + "/StreamingAssets");
  EXPECT_EQ(facts.persistentDataPath, "/data/x");
  // The document names no first scene, so this is the default.
  EXPECT_EQ(facts.firstScene, "DontDestroyOnLoadScene");

  engine::Application::SetFacts(facts);
  EXPECT_EQ(engine::Application::version(), "1.2.3");
  EXPECT_EQ(engine::Application::Setting("agreementServer"), "h");
  // "port" is present but is a number: Setting yields text values only and answers as it does for
  // a missing key.
  EXPECT_EQ(engine::Application::Setting("port"), std::nullopt);
  EXPECT_EQ(engine::Application::Setting("missing"), std::nullopt);
  // The facts are shared by the whole process, so they are put back to defaults for later tests.
  engine::Application::SetFacts({});
}

TEST(ApplicationReadPackage, FirstSceneCanBeNamed) {
  EngineTestFolder folder;
  folder.Write("app.json", R"({"version": "1", "identifier": "i", "firstScene": "Other"})");
  EXPECT_EQ(engine::Application::ReadPackage(folder.root(), "").firstScene, "Other");
}

TEST(ApplicationReadPackage, MissingOrUnreadableFileIsAnIOError) {
  EngineTestFolder folder;
  EXPECT_THROW(engine::Application::ReadPackage(folder.root(), ""), engine::IOError);
  // A folder named app.json exists as a path but cannot be read as a file, which must also be an
  // IOError.
  std::filesystem::create_directories(folder.root() / "app.json");
  EXPECT_THROW(engine::Application::ReadPackage(folder.root(), ""), engine::IOError);
}

TEST(ApplicationReadPackage, BadDocumentIsAFormatErrorNamingTheFile) {
  struct Case {
    const char* text;
    const char* tail;
  };
  // An empty tail marks text that is not valid JSON; there only the file prefix is checked, not
  // the parser's wording.
  const Case cases[] = {
      {R"({"version": "1", )", ""},
      {"", ""},
      {"[1]", ": expected a JSON object"},
      {R"({"identifier": "i"})", ": \"version\" must be a string"},
      {R"({"version": 1, "identifier": "i"})", ": \"version\" must be a string"},
      {R"({"version": "1"})", ": \"identifier\" must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EngineTestFolder folder;
    folder.Write("app.json", c.text);
    auto file = (folder.root() / "app.json").string();
    try {
      engine::Application::ReadPackage(folder.root(), "");
      ADD_FAILURE() << "accepted";
    } catch (const engine::FormatError& e) {
      std::string message = e.what();
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
      if (*c.tail) {
        EXPECT_EQ(message, file + c.tail);
      }
    }
  }
}
