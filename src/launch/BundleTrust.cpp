#include "launch/BundleTrust.h"

#include <utility>

#include "engine/base/text.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/Signature.h"

namespace launch {
namespace {

LaunchFailure Untrusted(const std::string& reason) { return {Stage::Verify, "verify: " + reason}; }

}  // namespace

BundleTrust::BundleTrust(std::optional<std::string> publicKey, std::vector<std::string> assemblyNames)
    : publicKey_(std::move(publicKey)), assemblyNames_(std::move(assemblyNames)) {}

std::optional<LaunchFailure> BundleTrust::Check(const VersionRecord& record, const DownloadedBundle& bundle) const {
  if (auto failure = CheckSignature(record, bundle)) return failure;
  return CheckContents(bundle);
}

std::optional<LaunchFailure> BundleTrust::CheckSignature(const VersionRecord& record,
                                                         const DownloadedBundle& bundle) const {
  if (!publicKey_ || publicKey_->empty())
    return Untrusted("the application has no bundle signing key, so no download can be trusted");
  if (!record.signature || record.signature->empty())
    return Untrusted("the version record carries no bundle signature");
  // The last field may carry the record's line break.
  std::string whyNot;
  if (!engine::VerifyEd25519(bundle.bytes, engine::text::Trim(*record.signature), *publicKey_, &whyNot))
    return Untrusted("the bundle signature does not hold: " + whyNot);
  return std::nullopt;
}

std::optional<LaunchFailure> BundleTrust::CheckContents(const DownloadedBundle& bundle) const {
  // A stored copy that cannot be loaded would be opened on every later start
  // without a new download, so it is refused before it replaces anything.
  std::string whyNot;
  auto assets = engine::AssetBundle::AssetsOf(bundle.bytes, &whyNot);
  if (!assets) return Untrusted("the downloaded bundle does not open: " + whyNot);
  for (const auto& name : assemblyNames_) {
    auto it = assets->find(name);
    if (it == assets->end() || it->second != engine::AssetBundle::kTextAssetType)
      return Untrusted("the downloaded bundle has no game assembly " + name);
  }
  return std::nullopt;
}

}  // namespace launch
