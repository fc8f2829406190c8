#include "launch/BundleTrust.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "engine/base/text.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/Signature.h"

namespace launch {
namespace {

LaunchFailure Untrusted(const std::string& reason) { return {Stage::Verify, "verify: " + reason}; }

// A file mapped read-only, so that the zip reader touches only the pages of
// its directory and manifest, whatever the bundle's size.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error_ = std::strerror(errno);
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      error_ = std::strerror(errno);
    } else if (st.st_size > 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data == MAP_FAILED)
        error_ = std::strerror(errno);
      else
        bytes_ = {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(st.st_size)};
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (!bytes_.empty()) ::munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Empty for an empty file, and when error() is set.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::optional<std::string> error_;
};

}  // namespace

BundleTrust::BundleTrust(std::optional<std::string> publicKey, std::vector<std::string> assemblyNames)
    : publicKey_(std::move(publicKey)), assemblyNames_(std::move(assemblyNames)) {}

std::optional<LaunchFailure> BundleTrust::CheckSize(const VersionRecord& record) {
  if (record.size < 0)
    return Untrusted("the version record's size " + std::to_string(record.size) +
                     " is negative, so no bundle can match it");
  return std::nullopt;
}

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
  if (auto failure = CheckSize(record)) return failure;
  // A longer body is cut by the client; a shorter one ends here.
  if (bundle.size != static_cast<std::uint64_t>(record.size))
    return Untrusted("the downloaded bundle is " + std::to_string(bundle.size) +
                     " bytes where the version record says " + std::to_string(record.size));
  // The last field may carry the record's line break.
  std::string whyNot;
  if (!engine::VerifyBundleSignature(engine::text::Trim(*record.signature), *publicKey_, record.hash, record.size,
                                     bundle.sha256Hex, &whyNot))
    return Untrusted("the bundle signature does not hold: " + whyNot);
  return std::nullopt;
}

std::optional<LaunchFailure> BundleTrust::CheckContents(const DownloadedBundle& bundle) const {
  // A stored copy that cannot be loaded would be opened on every later start
  // without a new download, so it is refused before it replaces anything.
  MappedFile file(bundle.path);
  if (file.error()) return Untrusted("the downloaded bundle does not open: " + bundle.path + ": " + *file.error());
  std::string whyNot;
  auto assets = engine::AssetBundle::AssetsOf(file.bytes(), &whyNot);
  if (!assets) return Untrusted("the downloaded bundle does not open: " + whyNot);
  for (const auto& name : assemblyNames_) {
    auto it = assets->find(name);
    if (it == assets->end() || it->second != engine::AssetBundle::kTextAssetType)
      return Untrusted("the downloaded bundle has no game assembly " + name);
  }
  return std::nullopt;
}

}  // namespace launch
