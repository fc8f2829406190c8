// Content bundles written by tests: a zip archive with the manifest that
// names each asset's type. Throws std::runtime_error on failure.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct BundleAsset {
  std::string name;
  std::string type;   // "TextAsset", "Scene" or a data asset type
  std::string bytes;
};

void WriteBundle(const std::filesystem::path& path, const std::vector<BundleAsset>& assets);

void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);

}  // namespace testsupport
