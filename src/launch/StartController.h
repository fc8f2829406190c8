// StartController: the launch controller of the start scene. It runs the
// check chain (configuration layers, version mapping, common-bundle check,
// download and store, game loading) and keeps what the launch leaves for the
// game: the start-scene unload action, the content-bundle map and the open
// built-in bundles.
//
// The chain's steps are routines on this component; what they decide lives
// in units of its own (VersionMapping, VersionRecord, BundleTrust,
// CommonStore), which the routines wire to the server, the preference store
// and the log. A failure inside a step throws, which the routine runner logs
// at error level and which ends the chain there. Class-wide state lives for
// the whole process.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/LocalConfig.h"
#include "content/AssetBundleMap.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "launch/BundleTrust.h"
#include "launch/CommonStore.h"
#include "launch/VersionRecord.h"

class StartController : public engine::Component {
 public:
  using Progress = std::function<void(float progress, std::int64_t size)>;
  using Completion = std::function<void()>;

  StartController();

  // The check chain: configuration, then the version mapping, whose
  // completion starts the common-bundle check. checking must be given;
  // checkSuccess may be empty.
  void CheckVersion(Progress checking, Completion checkSuccess);

  void StartDownloadVersionMapping(Completion downloadFinish);
  void StartDownloadCommonAB(Progress downloading, Completion downloadSuccess);

  void SetUnloadStartScene(Completion action);
  static void UnloadStartScene();
  static std::shared_ptr<Utilities::AssetBundleMap> GetAssetBundleMap();
  static void UnloadAssetBundle();

  void LoadGameDLL(Completion callback);

  // The folder "{0}/{1}/{2}-{3}" of the stored common bundle for the running
  // build: persistent-data path, identifier, own version text, BuildNo.
  static std::string StoreFolder();

  // Class-wide state back to process start (the open bundles are released).
  // Tests only.
  static void ResetForTests();
  static const std::vector<std::shared_ptr<engine::AssetBundle>>& OpenBuiltInBundlesForTests();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void LowMemoryHandler();
  void GetLocalConfig();
  void GetLocalConfig(const std::string& fileName, Meta::LocalConfig& localConfig);

  engine::Routine DownloadVersionMapping(Completion downloadFinish);
  engine::Routine DownloadCommonABVersion(Progress downloading, Completion downloadSuccess);
  // The record gives the hash, the size (the progress total and the most
  // the download may bring) and the signature the download is checked
  // against.
  engine::Routine DownloadCommonAB(std::string url, launch::VersionRecord record, Progress downloading,
                                   Completion downloadSuccess);
  // Makes the file a download left in the store folder the stored copy
  // (renamed into place), logging the store folder before and
  // "UpdateDllAB Success" after; throws the store's failure. Bytes held in
  // memory are stored by CommonStore::Write.
  void UpdateDllAB(const launch::CommonStore& store, const launch::DownloadedBundle& downloaded);
  static std::string GetCommonVersionKey();
  // The store of the running build, formed anew on each call.
  static launch::CommonStore CommonBundleStore();

  // The stored copy when there is one, else the built-in one
  // (CommonStore::Open, whose OpenBuiltIn is the built-in half).
  static launch::CommonStore::Opened ReadDllAB(const launch::CommonStore& store);
  // Removes a stored copy that no longer loads, with its stored hash.
  static void DistrustStoredCopy(const launch::CommonStore& store);

  std::shared_ptr<Meta::LocalConfig> localConfig;
  std::vector<std::string> AllHotUpdateDllNames;
  int lowMemoryToken_ = 0;

  static inline Completion UnloadStartSceneEvent;
  static inline std::shared_ptr<Utilities::AssetBundleMap> ABMap;
  static inline std::vector<std::shared_ptr<engine::AssetBundle>> assetBundles;
  static inline const std::string dllABName = "common";
};
