// The packed-resource loader: Resources/<name>.asset.json inside the
// application package (Application::dataPath()), loaded by name and type.
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/assets/DataAsset.h"
#include "engine/base/FileSystem.h"

namespace engine {

class Resources {
 public:
  Resources() = delete;

  static std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(Application::dataPath()) / "Resources" / (name + ".asset.json");
  }

  // The asset, or null when there is no such resource or it is of another
  // type. A malformed resource file throws FormatError naming the file.
  template <DataAssetType T>
  static std::shared_ptr<T> Load(const std::string& name) {
    auto path = PathOf(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    return ReadDataAsset<T>(fs::ReadFile(path.string()), path.string());
  }
};

}  // namespace engine
