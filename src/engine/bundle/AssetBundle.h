// Content bundles: zip archives whose entries are assets by name.
//
// Format. Every asset is one zip entry named by the asset's name (a relative
// path with "/" separators, e.g. "QVGameBase.dll.bytes"). The entry
// "__manifest.json" names each asset's type:
//   {"assets": {"<asset name>": "<type>", ...}}
// Types: "TextAsset" (raw bytes), "Scene" (a scene's JSON text) or a data
// asset type name (the asset is the stored JSON of engine/assets/DataAsset.h, whose
// "$type" matches). Entries that the manifest does not list are not assets.
// A "Scene" asset's scene name is its asset name without any folder part and
// without the suffix ".scene.json" ("Scenes/LaunchScene.scene.json" is the
// scene "LaunchScene"); two scenes of one name make the bundle invalid.
//
// Lifetime. LoadFromFile opens the archive and keeps the file open until
// Unload (or the last shared_ptr goes). The bundle's canonical path is taken
// in a process-wide registry for that time, so a second open of the same file
// fails until the first is released. While a bundle with scenes is open, its
// scenes are loadable by name through engine::scene_sources.
// Everything returned by a load is an independent copy owned by the caller;
// it stays valid after Unload whichever flag is passed.
//
// Reading. Assets are read synchronously from the file on demand (nothing is
// read into memory at open but the zip directory and the manifest); a load
// decompresses the entry once, straight into the returned buffer.
//
// Failure. A missing or already open file gives null without a log line (the
// callers treat both as an ordinary failed open); a file that is not a valid
// bundle (not a zip, inconsistent zip, missing or malformed manifest, manifest
// naming a missing entry) gives null and an error line
// "AssetBundle: <path>: <reason>". A load of an absent asset, or of one of
// another type, gives absent. An entry that fails to decompress (damaged
// data, CRC mismatch) throws IOError; a malformed data asset throws
// FormatError; both name the bundle and the asset.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"

struct zip;

namespace engine {

class AssetBundle {
 public:
  static constexpr const char* kManifestName = "__manifest.json";
  static constexpr const char* kTextAssetType = "TextAsset";
  static constexpr const char* kSceneType = "Scene";
  static constexpr const char* kSceneSuffix = ".scene.json";

  // The scene name of a "Scene" asset of that asset name (see Format above).
  static std::string SceneNameOf(const std::string& assetName);

  // The opened bundle, or null (see Failure above).
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);

  // The assets (name -> type) of a bundle held in memory, checked as
  // LoadFromFile checks a file (zip directory and manifest; entries are not
  // decompressed). Absent when the bytes are no valid bundle; *whyNot then
  // says why. Opens nothing and logs nothing.
  static std::optional<std::map<std::string, std::string>> AssetsOf(std::span<const std::uint8_t> bytes,
                                                                     std::string* whyNot);

  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  // Releases the bundle: closes the file, withdraws its scenes and frees its
  // path for a new open. Objects already loaded from it stay valid either way
  // (they are the caller's copies); later loads give absent. A second call
  // does nothing.
  void Unload(bool unloadAllLoadedObjects);
  bool IsLoaded() const { return archive_ != nullptr; }

  const std::string& path() const { return path_; }
  // Asset name -> type, as the manifest lists them (empty after Unload).
  const std::map<std::string, std::string>& Assets() const { return assets_; }
  bool Contains(const std::string& name) const { return assets_.contains(name); }
  // The asset's type, or absent when there is no such asset.
  std::optional<std::string> AssetType(const std::string& name) const;

  // The bytes of the "TextAsset" of that name, or absent.
  std::optional<std::vector<std::uint8_t>> LoadTextAssetBytes(const std::string& name);

  // The text of the scene of that scene name (not asset name), or absent.
  std::optional<std::string> LoadSceneText(const std::string& sceneName);

  // The data asset of type T of that name, or null when the bundle has no
  // such asset or the asset is of another type.
  template <DataAssetType T>
  std::shared_ptr<T> LoadAsset(const std::string& name) {
    auto type = AssetType(name);
    if (!type || *type != T::kAssetType) return nullptr;
    std::string text = ReadEntryText(name);
    return ReadDataAsset<T>(text, path_ + ": " + name);
  }

  // Forgets every open path (bundles leaked by an earlier test); tests only.
  static void ResetForTests();

 private:
  AssetBundle() = default;

  std::vector<std::uint8_t> ReadEntryBytes(const std::string& name);
  std::string ReadEntryText(const std::string& name);

  std::string path_;
  std::string canonicalPath_;
  zip* archive_ = nullptr;
  std::map<std::string, std::string> assets_;
  std::map<std::string, std::uint64_t> indices_;  // asset name -> zip entry index
  std::map<std::string, std::string> scenes_;  // scene name -> asset name
  int sceneToken_ = 0;
};

}  // namespace engine
