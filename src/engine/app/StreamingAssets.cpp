#include "engine/app/StreamingAssets.h"

#include <algorithm>
#include <filesystem>

#include "engine/app/Application.h"
#include "engine/base/FileSystem.h"
#include "engine/base/errors.h"

namespace engine {
namespace {

std::optional<std::filesystem::path> root;

// The file's path when it stays inside the folder; absent otherwise.
std::optional<std::filesystem::path> Resolve(std::string_view relativePath) {
  if (!root) throw Error("the streaming-assets reader is not initialised");
  std::filesystem::path rel{std::string(relativePath)};
  if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  auto normal = rel.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") return std::nullopt;
  auto path = *root / normal;
  // Symbolic links are followed, so the file they lead to must lie inside
  // the folder as well. A path that does not resolve (missing, dangling)
  // fails as a missing file does.
  std::error_code ec;
  auto real = std::filesystem::canonical(path, ec);
  if (ec) return path;
  auto realRoot = std::filesystem::canonical(*root, ec);
  if (ec) return std::nullopt;
  auto [inRoot, inReal] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
  if (inRoot != realRoot.end()) return std::nullopt;
  return path;
}

}  // namespace

void StreamingAssets::Initialize() { root = std::filesystem::path(Application::streamingAssetsPath()); }

bool StreamingAssets::IsInitialized() { return root.has_value(); }

bool StreamingAssets::FileExists(std::string_view relativePath) {
  auto path = Resolve(relativePath);
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

std::string StreamingAssets::ReadAllText(std::string_view relativePath) {
  auto path = Resolve(relativePath);
  if (!path) throw IOError("streaming asset not found: " + std::string(relativePath));
  return fs::ReadFile(path->string());
}

void StreamingAssets::ResetForTests() { root.reset(); }

}  // namespace engine
