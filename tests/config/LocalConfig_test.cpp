/*
 * Checks how a LocalConfig filled from JSON answers its URL lookups by server mode, and how two
 * JSON files applied in turn combine in one record. The kLookups table pairs each lookup, held as
 * a member pointer, with its JSON key; most lookup tests loop over it, and Server builds entries
 * from the same keys. Tests without files build the record in memory, while LocalConfigLayers
 * writes real files and reads them through StreamingAssets. That fixture sets process-wide state
 * before a test and clears it afterwards.
 */
#include "config/LocalConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/StreamingAssets.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"
#include "support/TempDir.h"

using Meta::LocalConfig;
using Lookup = std::optional<std::string> (LocalConfig::*)(const std::optional<std::string>&) const;

namespace {

// The fallback text equals none of the messages expected here, so a call that raises nothing shows
// up as a text mismatch. An exception that is not an engine::Error passes through and fails the
// test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

struct LookupCase {
  const char* name;
  Lookup lookup;
  const char* field;  // the JSON key it returns
};

// Server writes these keys into its entries, so a lookup added here also gets test data and runs
// through the loops below.
const LookupCase kLookups[] = {
    {"GetServerBaseURLFor", &LocalConfig::GetServerBaseURLFor, "baseUrl"},
    {"GetGameLogBaseURLFor", &LocalConfig::GetGameLogBaseURLFor, "logUrl"},
    {"GetDataCliURLFor", &LocalConfig::GetDataCliURLFor, "gdCliUrl"},
    {"GetDataTxtURLFor", &LocalConfig::GetDataTxtURLFor, "gdTxtUrl"},
    {"GetDataABURLFor", &LocalConfig::GetDataABURLFor, "gdAbUrl"},
    {"GetDataABVersionURLFor", &LocalConfig::GetDataABVersionURLFor, "gdAbVersionUrl"},
    {"GetDataVersionMappingURLFor", &LocalConfig::GetDataVersionMappingURLFor, "gdVersionMappingUrl"},
};

// One entry for mode with every URL field set to "<field>@<tag>".
nlohmann::json Server(const std::optional<std::string>& mode, const std::string& tag) {
  nlohmann::json svr = nlohmann::json::object();
  // An absent mode becomes an explicit JSON null, not a missing key; a test that needs the key
  // gone has to erase it.
  svr["serverMode"] = mode ? nlohmann::json(*mode) : nlohmann::json(nullptr);
  // The value names both field and entry, such as "logUrl@qa", so a lookup that reads the wrong
  // field or stops at the wrong entry returns a different string.
  for (const auto& l : kLookups) svr[l.field] = std::string(l.field) + "@" + tag;
  return svr;
}

LocalConfig FromServers(const nlohmann::json& servers) {
  LocalConfig config;
  engine::json::FromJsonOverwrite(nlohmann::json{{"gameSvrs", servers}}, config);
  return config;
}

}  // namespace

TEST(LocalConfig, NewRecordIsEmptyAndEveryLookupFails) {
  LocalConfig config;
  EXPECT_FALSE(config.systemSettings || config.testMode || config.assetBundle || config.playBot || config.feature ||
               config.debugLogMode || config.chat || config.gameSvrs);
  EXPECT_EQ(config.defaultServerMode, std::nullopt);
  for (const auto& l : kLookups) {
    SCOPED_TRACE(l.name);
    EXPECT_THROW((config.*l.lookup)("internal-dev"), engine::LookupError);
    // The note in parentheses belongs to an absent list; a list that is present but empty gives
    // the message without it.
    EXPECT_EQ(MessageOf([&] { (config.*l.lookup)("internal-dev"); }),
              "no game server for server mode \"internal-dev\" (no game server list)");
  }
}

TEST(LocalConfig, EachLookupReturnsItsOwnField) {
  // internal-dev is the second entry, so a lookup that took the first one regardless of mode would
  // return "@qa" text.
  auto config = FromServers({Server("internal-qa", "qa"), Server("internal-dev", "dev")});
  for (const auto& l : kLookups) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ((config.*l.lookup)("internal-dev"), std::string(l.field) + "@dev");
    EXPECT_EQ((config.*l.lookup)("internal-qa"), std::string(l.field) + "@qa");
  }
}

TEST(LocalConfig, FirstEntryForAModeWinsEvenWithoutTheField) {
  // The first entry holds just baseUrl, and holds it empty, while the second has values for all
  // seven keys. A search that went on past a missing or empty field would return "@second" text;
  // instead six lookups give nullopt and GetServerBaseURLFor gives the empty string.
  nlohmann::json first = {{"serverMode", "internal-dev"}, {"baseUrl", ""}};
  auto config = FromServers({first, Server("internal-dev", "second")});
  for (const auto& l : kLookups) {
    SCOPED_TRACE(l.name);
    if (std::string(l.field) == "baseUrl")
      EXPECT_EQ((config.*l.lookup)("internal-dev"), std::optional<std::string>(""));  // empty, not absent
    else
      EXPECT_EQ((config.*l.lookup)("internal-dev"), std::nullopt);
  }
}

TEST(LocalConfig, ModesMatchExactly) {
  auto config = FromServers({Server("internal-dev", "dev"), Server("", "empty")});
  // Near misses by case, by a blank at either end and by prefix. Trimming, case folding or prefix
  // matching would find internal-dev for one of them, and none may fall back to the entry with the
  // empty mode.
  const char* misses[] = {"Internal-dev", "internal-dev ", " internal-dev", "internal-DEV", "internal-", "internal"};
  for (const char* mode : misses) {
    for (const auto& l : kLookups) {
      SCOPED_TRACE(std::string(l.name) + " " + mode);
      EXPECT_EQ(MessageOf([&] { (config.*l.lookup)(mode); }),
                std::string("no game server for server mode \"") + mode + "\"");
    }
  }
  // An empty mode is a mode like any other and finds its entry, yet nullopt raises, with a message
  // of its own.
  EXPECT_EQ(config.GetDataABVersionURLFor(""), "gdAbVersionUrl@empty");
  EXPECT_EQ(MessageOf([&] { config.GetDataABVersionURLFor(std::nullopt); }),
            "no game server for an absent server mode");
}

TEST(LocalConfig, AbsentModeFindsOnlyAnEntryWithoutMode) {
  nlohmann::json noMode = Server(std::nullopt, "none");
  noMode.erase("serverMode");
  // The empty-mode entry stands first, so treating nullopt as "" would return "@empty" text. Of
  // the two entries without a mode, the one lacking the key comes before the one with null, and
  // the first wins.
  auto config = FromServers({Server("", "empty"), noMode, Server(std::nullopt, "null")});
  for (const auto& l : kLookups) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ((config.*l.lookup)(std::nullopt), std::string(l.field) + "@none");
    EXPECT_EQ((config.*l.lookup)(""), std::string(l.field) + "@empty");
  }
}

// The default names a mode that does have an entry, so a lookup that fell back to it would return
// "x" where a LookupError is wanted.
TEST(LocalConfig, DefaultServerModeTakesNoPartInLookups) {
  LocalConfig config;
  engine::json::FromJsonOverwrite(R"({"defaultServerMode": "internal-dev",
      "gameSvrs": [{"serverMode": "internal-dev", "gdAbUrl": "x"}]})",
                                  config);
  EXPECT_EQ(config.defaultServerMode, "internal-dev");
  EXPECT_THROW(config.GetDataABURLFor("internal-qa"), engine::LookupError);
  EXPECT_THROW(config.GetDataABURLFor(std::nullopt), engine::LookupError);
  EXPECT_EQ(config.GetDataABURLFor("internal-dev"), "x");
}

TEST(LocalConfig, EmptyServerListFailsWithoutTheListNote) {
  auto config = FromServers(nlohmann::json::array());
  ASSERT_NE(config.gameSvrs, nullptr);
  EXPECT_EQ(MessageOf([&] { config.GetServerBaseURLFor("internal-release"); }),
            "no game server for server mode \"internal-release\"");
}

TEST(LocalConfig, EveryKeyFillsItsField) {
  // The URL strings in the server entry all differ, so a key bound to the wrong member shows up
  // below. unknownSection matches no field, and the load must pass over it without raising.
  LocalConfig config;
  engine::json::FromJsonOverwrite(R"({
      "systemSettings": {"useAssetBundle": true, "useGameDataFromServer": true},
      "testMode": {"isOn": true, "modeType": "bot", "enableTestMain": true, "showFPS": true},
      "assetBundle": {"forceBuiltIn": true, "baseUrl": "https://cdn/{0}"},
      "playBot": {"launchScript": "run.lua"},
      "feature": {"publish": {"vesk": true}},
      "debugLogMode": {"showUnitPowerLog": true, "showActiveSkillDesc": true},
      "chat": {"enabled": true},
      "gameSvrs": [{"serverMode": "internal-dev", "logUrl": "l", "baseUrl": "b", "gdCliUrl": "c",
                    "gdAbUrl": "a", "gdAbVersionUrl": "v", "gdVersionMappingUrl": "m", "gdTxtUrl": "t"}],
      "defaultServerMode": "internal-dev",
      "unknownSection": {"x": 1}})",
                                  config);
  // The sections are dereferenced below, so a null one has to stop the test here.
  ASSERT_TRUE(config.systemSettings && config.testMode && config.assetBundle && config.playBot && config.feature &&
              config.feature->publish && config.debugLogMode && config.chat && config.gameSvrs);
  EXPECT_TRUE(config.systemSettings->useAssetBundle && config.systemSettings->useGameDataFromServer);
  EXPECT_TRUE(config.testMode->isOn && config.testMode->enableTestMain && config.testMode->showFPS);
  EXPECT_EQ(config.testMode->modeType, "bot");
  EXPECT_TRUE(config.assetBundle->forceBuiltIn);
  EXPECT_EQ(config.assetBundle->baseUrl, "https://cdn/{0}");
  EXPECT_EQ(config.playBot->launchScript, "run.lua");
  EXPECT_TRUE(config.feature->publish->vesk);
  EXPECT_TRUE(config.debugLogMode->showUnitPowerLog && config.debugLogMode->showActiveSkillDesc);
  EXPECT_TRUE(config.chat->enabled);
  ASSERT_EQ(config.gameSvrs->size(), 1u);
  const auto& svr = config.gameSvrs->front();
  EXPECT_EQ(svr.serverMode, "internal-dev");
  EXPECT_EQ(std::vector<std::optional<std::string>>({svr.logUrl, svr.baseUrl, svr.gdCliUrl, svr.gdAbUrl,
                                                     svr.gdAbVersionUrl, svr.gdVersionMappingUrl, svr.gdTxtUrl}),
            std::vector<std::optional<std::string>>({"l", "b", "c", "a", "v", "m", "t"}));
  EXPECT_EQ(config.defaultServerMode, "internal-dev");
}

// The two layers as the launch sequence applies them: real files in a
// streaming-assets folder, the default file first, then the build type's.
class LocalConfigLayers : public ::testing::Test {
 protected:
  // Initialize is given no path of its own, so the facts that name the folder are set before it
  // runs.
  void SetUp() override {
    std::filesystem::create_directories(root_ / "StreamingAssets/config");
    engine::AppFacts facts;
    facts.version = "1.2.3";
    facts.streamingAssetsPath = (root_ / "StreamingAssets").string();
    engine::Application::SetFacts(facts);
    engine::StreamingAssets::Initialize();
  }
  // Both settings are shared by the whole process, so a later test would otherwise start with this
  // test's folder still set.
  void TearDown() override {
    engine::StreamingAssets::ResetForTests();
    engine::Application::SetFacts({});
  }

  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. Opening it truncates, which lets a test write the same layer again.
  void WriteLayer(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "StreamingAssets/config" / (name + ".json"), std::ios::binary) << text;
  }

  // The order matters: the second call overwrites what the first one set. If the second raises,
  // config still holds the default layer, which the rejection tests check.
  void ApplyLayers(LocalConfig& config, const std::string& buildType) {
    engine::json::FromJsonOverwrite(engine::StreamingAssets::ReadAllText("config/default.json"), config);
    engine::json::FromJsonOverwrite(engine::StreamingAssets::ReadAllText("config/" + buildType + ".json"), config);
  }

  // Has to stay above root_: members are initialised in declaration order, and root_ takes its
  // path from here.
  testsupport::TempDir tmp_{"config"};
  const std::filesystem::path root_ = tmp_.path();
};

TEST_F(LocalConfigLayers, LaterFileOverwritesOnlyTheKeysItHas) {
  WriteLayer("default", R"({"assetBundle": {"forceBuiltIn": true, "baseUrl": "https://default/{0}"},
      "chat": {"enabled": true}, "defaultServerMode": "internal-release",
      "gameSvrs": [{"serverMode": "internal-release", "gdAbVersionUrl": "https://r/{0}/{1}/{2}"}]})");
  // This layer has no assetBundle, chat or defaultServerMode, so those three stay as the default
  // file set them.
  WriteLayer("dev", R"({"gameSvrs": [{"serverMode": "internal-dev", "gdAbVersionUrl": "https://d/{0}/{1}/{2}",
      "gdVersionMappingUrl": "https://d/map/{0}"}]})");
  LocalConfig config;
  ApplyLayers(config, "dev");
  ASSERT_NE(config.assetBundle, nullptr);
  EXPECT_EQ(config.assetBundle->baseUrl, "https://default/{0}");
  EXPECT_TRUE(config.assetBundle->forceBuiltIn);
  EXPECT_TRUE(config.chat && config.chat->enabled);
  EXPECT_EQ(config.defaultServerMode, "internal-release");
  ASSERT_EQ(config.gameSvrs->size(), 1u);  // the list is replaced, not appended to
  EXPECT_EQ(config.GetDataABVersionURLFor("internal-dev"), "https://d/{0}/{1}/{2}");
  EXPECT_EQ(config.GetDataVersionMappingURLFor("internal-dev"), "https://d/map/{0}");
  // The release entry went away with the default file's list, so its mode fails even though
  // defaultServerMode still names it.
  EXPECT_THROW(config.GetDataABVersionURLFor("internal-release"), engine::LookupError);
}

TEST_F(LocalConfigLayers, SectionsInBothFilesMergeFieldByField) {
  WriteLayer("default", R"({"assetBundle": {"forceBuiltIn": true, "baseUrl": "https://default/{0}"},
      "testMode": {"isOn": true, "modeType": "a"}, "feature": {"publish": {"vesk": true}}, "playBot": {"launchScript": "x"}})");
  // Four kinds of override: assetBundle changes one field and keeps forceBuiltIn, testMode adds a
  // field, the empty feature object changes nothing, and null removes playBot.
  WriteLayer("qa", R"({"assetBundle": {"baseUrl": "https://qa/{0}"}, "testMode": {"showFPS": true},
      "feature": {}, "playBot": null})");
  LocalConfig config;
  ApplyLayers(config, "qa");
  EXPECT_EQ(config.assetBundle->baseUrl, "https://qa/{0}");
  EXPECT_TRUE(config.assetBundle->forceBuiltIn);
  EXPECT_TRUE(config.testMode->isOn);
  EXPECT_EQ(config.testMode->modeType, "a");
  EXPECT_TRUE(config.testMode->showFPS);
  ASSERT_TRUE(config.feature && config.feature->publish);
  EXPECT_TRUE(config.feature->publish->vesk);
  EXPECT_EQ(config.playBot, nullptr);  // null makes the section absent
}

TEST_F(LocalConfigLayers, RejectedLayerNamesTheKeyAndKeepsTheEarlierLayer) {
  struct Case {
    const char* layer;
    const char* message;
  };
  // A message starts with the path of the bad value, with list indexes counted from 0: [1] is the
  // null after a good first entry. In the last case gameSvrs is valid, but because assetBundle is
  // bad the empty list must not be applied either.
  const Case cases[] = {
      {R"({"gameSvrs": {"serverMode": "internal-dev"}})", "$.gameSvrs: expected a list, got object"},
      {R"({"gameSvrs": [{"serverMode": "internal-dev"}, null]})", "$.gameSvrs[1]: expected an object, got null"},
      {R"({"gameSvrs": [{"serverMode": 7}]})", "$.gameSvrs[0].serverMode: expected a string or null, got integer"},
      {R"({"chat": {"enabled": "yes"}})", "$.chat.enabled: expected true or false, got string"},
      {R"({"feature": {"publish": {"vesk": 1}}})", "$.feature.publish.vesk: expected true or false, got integer"},
      {R"({"assetBundle": [], "gameSvrs": []})", "$.assetBundle: expected an object, got array"},
  };
  WriteLayer("default", R"({"assetBundle": {"baseUrl": "https://default/{0}"}, "chat": {"enabled": true},
      "gameSvrs": [{"serverMode": "internal-dev", "gdAbUrl": "kept"}]})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    WriteLayer("dev", c.layer);
    LocalConfig config;
    std::string message = MessageOf([&] { ApplyLayers(config, "dev"); });
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(config.assetBundle->baseUrl, "https://default/{0}");
    EXPECT_TRUE(config.chat->enabled);
    EXPECT_EQ(config.GetDataABURLFor("internal-dev"), "kept");
  }
}

TEST_F(LocalConfigLayers, MalformedLayerIsAFormatError) {
  WriteLayer("default", R"({"gameSvrs": [{"serverMode": "internal-dev", "gdAbUrl": "kept"}]})");
  // The text ends inside the list, so it is not complete JSON. That raises FormatError, and the
  // default layer's entry must survive it.
  WriteLayer("dev", R"({"gameSvrs": [)");
  LocalConfig config;
  EXPECT_THROW(ApplyLayers(config, "dev"), engine::FormatError);
  EXPECT_EQ(config.GetDataABURLFor("internal-dev"), "kept");
}
