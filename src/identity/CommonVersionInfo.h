// The data asset that carries the hash of the common content bundle shipped
// inside the application; packed under the name "CommonVersionInfo" and
// loaded with engine::Resources::Load<CommonVersionInfo>. Read-only for the
// host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/assets/DataAsset.h"
#include "engine/base/json.h"

class CommonVersionInfo : public engine::DataAsset {
 public:
  static constexpr std::string_view kAssetType = "CommonVersionInfo";

  std::optional<std::string> hash;

  static auto JsonFields() { return std::tuple{engine::json::Field("hash", &CommonVersionInfo::hash)}; }
};
