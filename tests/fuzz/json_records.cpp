// JSON documents through the field-table reader, into every record the host
// reads from a package: the configuration layers, buildinfo.json and the
// data assets. An accepted document written back and read again gives the
// same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/LocalConfig.h"
#include "content/AssetBundleMap.h"
#include "engine/assets/DataAsset.h"
#include "engine/base/errors.h"
#include "engine/base/json.h"
#include "identity/BuildInfo.h"
#include "identity/CommonVersionInfo.h"

namespace {

template <class T>
void Overwrite(const nlohmann::json& document) {
  T record;
  try {
    engine::json::FromJsonOverwrite(document, record);
  } catch (const engine::FormatError&) {
    return;
  }
  nlohmann::json written = engine::json::ToJson(record);
  T again;
  engine::json::FromJsonOverwrite(written, again);
  if (engine::json::ToJson(again) != written) std::abort();
}

template <class T>
void ReadAsset(std::string_view text) {
  try {
    engine::ReadDataAsset<T>(text, "fuzz");
  } catch (const engine::FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json document;
  try {
    document = engine::json::Parse(text);
  } catch (const engine::FormatError&) {
    return 0;
  }
  Overwrite<Meta::LocalConfig>(document);
  Overwrite<Meta::BuildInfo>(document);
  ReadAsset<Utilities::AssetBundleMap>(text);
  ReadAsset<CommonVersionInfo>(text);
  return 0;
}
