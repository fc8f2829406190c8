/*
 * Tells an asset's type from its parsed JSON; a non-object document or a non-string "$type" yields
 * nullopt.
 */
#include "engine/assets/DataAsset.h"

namespace engine {

std::optional<std::string> StoredAssetType(const nlohmann::json& document) {
  if (!document.is_object()) return std::nullopt;
  auto it = document.find("$type");
  if (it == document.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace engine
