// Data assets: serialisable objects that the packed resources and content
// bundles hold and that are loaded by name and type.
//
// Stored form: one JSON object; the key "$type" names the asset type and the
// other keys are the record's fields (engine/base/json.h). A type declares
//   static constexpr std::string_view kAssetType = "TypeName";
// and a JsonFields() table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/base/errors.h"
#include "engine/base/json.h"

namespace engine {

class DataAsset {
 public:
  virtual ~DataAsset() = default;
};

template <class T>
concept DataAssetType = json::Record<T> && requires {
  { T::kAssetType } -> std::convertible_to<std::string_view>;
};

// The "$type" of a stored asset; absent when the text has none.
std::optional<std::string> StoredAssetType(const nlohmann::json& document);

// Reads an asset of type T from its stored text. Returns null when the text
// names another type. Throws FormatError (prefixed with source) when the text
// is malformed or a field has the wrong type.
template <DataAssetType T>
std::shared_ptr<T> ReadDataAsset(std::string_view text, const std::string& source) {
  nlohmann::json document;
  try {
    document = json::Parse(text);
    auto type = StoredAssetType(document);
    if (!type || *type != T::kAssetType) return nullptr;
    auto asset = std::make_shared<T>();
    json::FromJsonOverwrite(document, *asset);
    return asset;
  } catch (const FormatError& e) {
    throw FormatError(source + ": " + e.what());
  }
}

// The stored text of an asset (pretty-printed), "$type" first.
template <DataAssetType T>
std::string WriteDataAsset(const T& asset) {
  nlohmann::ordered_json out;
  out["$type"] = std::string(T::kAssetType);
  // Named: items() of a temporary would outlive the document it walks.
  const nlohmann::json fields = json::ToJson(asset);
  for (auto& [key, value] : fields.items()) out[key] = value;
  return out.dump(2);
}

}  // namespace engine
