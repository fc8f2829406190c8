// Content bundles: the in-memory check of a downloaded bundle, then the file
// opened as the launch sequence opens it and every listed asset loaded by
// its type.
#include <cstdint>
#include <span>

#include "FuzzFiles.h"
#include "content/AssetBundleMap.h"
#include "engine/base/errors.h"
#include "engine/bundle/AssetBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string whyNot;
  engine::AssetBundle::AssetsOf(std::span(data, size), &whyNot);

  auto path = fuzzsupport::ScratchFolder() / "bundle";
  fuzzsupport::WriteInput(path, data, size);
  auto bundle = engine::AssetBundle::LoadFromFile(path.string());
  if (!bundle) return 0;
  for (const auto& [name, type] : bundle->Assets()) {
    try {
      if (type == engine::AssetBundle::kTextAssetType)
        bundle->LoadTextAssetBytes(name);
      else if (type == engine::AssetBundle::kSceneType)
        bundle->LoadSceneText(engine::AssetBundle::SceneNameOf(name));
      else
        bundle->LoadAsset<Utilities::AssetBundleMap>(name);
    } catch (const engine::Error&) {
    }
  }
  bundle->Unload(false);
  return 0;
}
