// The local configuration of a build: small sections and a list of game
// servers, read from JSON layers in the streaming-assets folder (the default
// file, then the build type's file over it, through FromJsonOverwrite). A new
// record has every text, section and list absent and every flag false.
// The record owns its sections and list; lookups only read. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/json.h"

namespace Meta {

class LocalConfig {
 public:
  struct LocalConfigSystemSettings {
    bool useAssetBundle = false;
    bool useGameDataFromServer = false;

    static auto JsonFields() {
      return std::tuple{engine::json::Field("useAssetBundle", &LocalConfigSystemSettings::useAssetBundle),
                        engine::json::Field("useGameDataFromServer", &LocalConfigSystemSettings::useGameDataFromServer)};
    }
  };

  struct LocalConfigTestMode {
    bool isOn = false;
    std::optional<std::string> modeType;
    bool enableTestMain = false;
    bool showFPS = false;

    static auto JsonFields() {
      return std::tuple{engine::json::Field("isOn", &LocalConfigTestMode::isOn),
                        engine::json::Field("modeType", &LocalConfigTestMode::modeType),
                        engine::json::Field("enableTestMain", &LocalConfigTestMode::enableTestMain),
                        engine::json::Field("showFPS", &LocalConfigTestMode::showFPS)};
    }
  };

  struct AssetBundle {
    bool forceBuiltIn = false;
    std::optional<std::string> baseUrl;  // download template of the common bundle, {0} = bundle path

    static auto JsonFields() {
      return std::tuple{engine::json::Field("forceBuiltIn", &AssetBundle::forceBuiltIn),
                        engine::json::Field("baseUrl", &AssetBundle::baseUrl)};
    }
  };

  struct PlayBot {
    std::optional<std::string> launchScript;

    static auto JsonFields() { return std::tuple{engine::json::Field("launchScript", &PlayBot::launchScript)}; }
  };

  struct Feature {
    struct Publish {
      bool vesk = false;

      static auto JsonFields() { return std::tuple{engine::json::Field("vesk", &Publish::vesk)}; }
    };

    std::shared_ptr<Publish> publish;

    static auto JsonFields() { return std::tuple{engine::json::Field("publish", &Feature::publish)}; }
  };

  struct DebugLogMode {
    bool showUnitPowerLog = false;
    bool showActiveSkillDesc = false;

    static auto JsonFields() {
      return std::tuple{engine::json::Field("showUnitPowerLog", &DebugLogMode::showUnitPowerLog),
                        engine::json::Field("showActiveSkillDesc", &DebugLogMode::showActiveSkillDesc)};
    }
  };

  struct Chat {
    bool enabled = false;

    static auto JsonFields() { return std::tuple{engine::json::Field("enabled", &Chat::enabled)}; }
  };

  struct LocalConfigGameSvr {
    std::optional<std::string> serverMode;  // the key of the lookups
    std::optional<std::string> logUrl;
    std::optional<std::string> baseUrl;
    std::optional<std::string> gdCliUrl;
    std::optional<std::string> gdAbUrl;
    std::optional<std::string> gdAbVersionUrl;       // {0} platform, {1} version, {2} build number
    std::optional<std::string> gdVersionMappingUrl;  // {0} platform
    std::optional<std::string> gdTxtUrl;

    static auto JsonFields() {
      return std::tuple{engine::json::Field("serverMode", &LocalConfigGameSvr::serverMode),
                        engine::json::Field("logUrl", &LocalConfigGameSvr::logUrl),
                        engine::json::Field("baseUrl", &LocalConfigGameSvr::baseUrl),
                        engine::json::Field("gdCliUrl", &LocalConfigGameSvr::gdCliUrl),
                        engine::json::Field("gdAbUrl", &LocalConfigGameSvr::gdAbUrl),
                        engine::json::Field("gdAbVersionUrl", &LocalConfigGameSvr::gdAbVersionUrl),
                        engine::json::Field("gdVersionMappingUrl", &LocalConfigGameSvr::gdVersionMappingUrl),
                        engine::json::Field("gdTxtUrl", &LocalConfigGameSvr::gdTxtUrl)};
    }
  };

  std::shared_ptr<LocalConfigSystemSettings> systemSettings;
  std::shared_ptr<LocalConfigTestMode> testMode;
  std::shared_ptr<AssetBundle> assetBundle;
  std::shared_ptr<PlayBot> playBot;
  std::shared_ptr<Feature> feature;
  std::shared_ptr<DebugLogMode> debugLogMode;
  std::shared_ptr<Chat> chat;
  std::shared_ptr<std::vector<LocalConfigGameSvr>> gameSvrs;
  std::optional<std::string> defaultServerMode;

  // Each returns the field of the first entry of gameSvrs whose serverMode
  // equals serverMode exactly (absent matches only absent), absent or empty
  // as stored. Throws engine::LookupError when no entry matches or there is
  // no list.
  std::optional<std::string> GetServerBaseURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetGameLogBaseURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetDataCliURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetDataTxtURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetDataABURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetDataABVersionURLFor(const std::optional<std::string>& serverMode) const;
  std::optional<std::string> GetDataVersionMappingURLFor(const std::optional<std::string>& serverMode) const;

  static auto JsonFields() {
    return std::tuple{engine::json::Field("systemSettings", &LocalConfig::systemSettings),
                      engine::json::Field("testMode", &LocalConfig::testMode),
                      engine::json::Field("assetBundle", &LocalConfig::assetBundle),
                      engine::json::Field("playBot", &LocalConfig::playBot),
                      engine::json::Field("feature", &LocalConfig::feature),
                      engine::json::Field("debugLogMode", &LocalConfig::debugLogMode),
                      engine::json::Field("chat", &LocalConfig::chat),
                      engine::json::Field("gameSvrs", &LocalConfig::gameSvrs),
                      engine::json::Field("defaultServerMode", &LocalConfig::defaultServerMode)};
  }

 private:
  const LocalConfigGameSvr& FindGameSvr(const std::optional<std::string>& serverMode) const;
};

}  // namespace Meta
