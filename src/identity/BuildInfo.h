// The build information document "buildinfo.json": a plain record that the
// JSON overwrite reader fills. A new record has every text and nested record
// absent, every flag false and every number 0. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "engine/base/json.h"

namespace Meta {

struct BuildInfo {
  struct IOS {
    std::int32_t buildNo = 0;

    static auto JsonFields() { return std::tuple{engine::json::Field("buildNo", &IOS::buildNo)}; }
  };

  struct Android {
    std::int32_t buildNo = 0;

    static auto JsonFields() { return std::tuple{engine::json::Field("buildNo", &Android::buildNo)}; }
  };

  struct ThirdPartyInfo {
    struct AdjustInfo {
      bool envSandbox = false;

      static auto JsonFields() { return std::tuple{engine::json::Field("envSandbox", &AdjustInfo::envSandbox)}; }
    };

    std::shared_ptr<AdjustInfo> adjust;

    static auto JsonFields() { return std::tuple{engine::json::Field("adjust", &ThirdPartyInfo::adjust)}; }
  };

  std::optional<std::string> buildType;
  bool jumpSDK = false;
  std::shared_ptr<IOS> ios;
  std::shared_ptr<Android> android;
  std::shared_ptr<ThirdPartyInfo> thirdParty;

  static auto JsonFields() {
    return std::tuple{engine::json::Field("buildType", &BuildInfo::buildType),
                      engine::json::Field("jumpSDK", &BuildInfo::jumpSDK),
                      engine::json::Field("ios", &BuildInfo::ios),
                      engine::json::Field("android", &BuildInfo::android),
                      engine::json::Field("thirdParty", &BuildInfo::thirdParty)};
  }
};

}  // namespace Meta
