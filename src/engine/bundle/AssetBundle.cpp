/*
 * Opens zip archives as asset bundles and serves their entries by name. A manifest inside the
 * archive maps asset names to types; it is checked in full before a bundle is registered as open.
 * LoadFromFile then records the canonical path and, if the bundle has scenes, adds a scene source
 * that reads them on request. Unload reverses these steps and also runs from the destructor.
 * AssetsOf applies the same manifest checks to bytes in memory without creating a bundle.
 */
#include "engine/bundle/AssetBundle.h"

#include <zip.h>

#include <filesystem>
#include <new>
#include <set>

#include "engine/base/Log.h"
#include "engine/scene/SceneSources.h"

namespace engine {
namespace {

// Canonical paths of the registered bundles. LoadFromFile inserts and Unload erases, so a second
// load of a file still open is refused, even through a symbolic link or another spelling.
std::set<std::string>& OpenPaths() {
  // Never destroyed: bundles held in statics elsewhere close during static
  // destruction, after a set of our own would be gone.
  static auto* paths = new std::set<std::string>;
  return *paths;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The message belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Reads a whole entry into buffer (sized from the directory), checking that
// the entry ends exactly there so that the CRC check at its end runs.
template <class Buffer>
void ReadEntry(zip* archive, std::uint64_t index, Buffer& buffer, const std::string& what) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The size must be marked valid, because both the buffer and the read loop depend on it.
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    throw IOError(what + ": " + zip_strerror(archive));
  try {
    buffer.resize(static_cast<std::size_t>(st.size));
  } catch (const std::bad_alloc&) {
    // The size comes from the archive and may be huge; a failed allocation becomes an IOError,
    // which callers handle like other read errors.
    throw IOError(what + ": entry too large (" + std::to_string(st.size) + " bytes)");
  }
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) throw IOError(what + ": " + zip_strerror(archive));
  std::uint64_t done = 0;
  char extra;
  std::string failure;
  // One zip_fread may return fewer bytes than asked for, so reading repeats until the recorded
  // size is reached.
  while (done < st.size) {
    zip_int64_t n = zip_fread(file, reinterpret_cast<char*>(buffer.data()) + done, st.size - done);
    if (n < 0) {
      failure = zip_file_strerror(file);
      break;
    }
    if (n == 0) {
      failure = "entry shorter than its recorded size";
      break;
    }
    done += static_cast<std::uint64_t>(n);
  }
  if (failure.empty()) {
    zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0) failure = zip_file_strerror(file);
    if (n > 0) failure = "entry longer than its recorded size";
  }
  // Failures are collected in a string rather than thrown in the loop, so that the entry is closed
  // on each path before the throw below.
  zip_fclose(file);
  if (!failure.empty()) throw IOError(what + ": " + failure);
}


// What a bundle's manifest lists, checked against the archive's entries.
struct Catalog {
  std::map<std::string, std::string> assets;         // asset name -> type
  std::map<std::string, std::uint64_t> indices;      // asset name -> zip entry index
  std::map<std::string, std::string> scenes;         // scene name -> asset name
};

// Reads and checks the manifest; the reason when the archive is no bundle.
std::optional<std::string> ReadCatalog(zip* archive, Catalog& out) {
  zip_int64_t manifestIndex = zip_name_locate(archive, AssetBundle::kManifestName, 0);
  if (manifestIndex < 0) return std::string("no ") + AssetBundle::kManifestName;
  nlohmann::json manifest;
  try {
    std::string text;
    ReadEntry(archive, static_cast<std::uint64_t>(manifestIndex), text, AssetBundle::kManifestName);
    manifest = json::Parse(text);
  } catch (const Error& e) {
    // IOError from the read and FormatError from the parse both derive from Error, so either
    // becomes a reason instead of leaving this function.
    return std::string("bad manifest: ") + e.what();
  }
  auto assets = manifest.is_object() ? manifest.find("assets") : manifest.end();
  // The order matters: a manifest that is not an object, or has no such key, is caught before the
  // iterator is dereferenced.
  if (!manifest.is_object() || assets == manifest.end() || !assets->is_object())
    return std::string("bad manifest: no \"assets\" object");
  for (auto& [name, type] : assets->items()) {
    // Names are quoted as JSON strings, so that a line feed in one keeps the
    // error on one line.
    if (!type.is_string()) return "bad manifest: type of " + json::Quoted(name) + " is not a string";
    if (name == AssetBundle::kManifestName) return std::string("bad manifest: lists itself");
    zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0) return "manifest names a missing entry " + json::Quoted(name);
    auto typeName = type.get<std::string>();
    if (typeName == AssetBundle::kSceneType) {
      // Scenes are looked up by short name, so "a/Main" and "b/Main" clash as "Main" and the whole
      // bundle is refused. By then out may be partly filled; callers ignore it when a reason is
      // returned.
      auto [it, fresh] = out.scenes.emplace(AssetBundle::SceneNameOf(name), name);
      if (!fresh) return "two scenes named " + json::Quoted(it->first);
    }
    out.assets.emplace(name, std::move(typeName));
    out.indices.emplace(name, static_cast<std::uint64_t>(index));
  }
  return std::nullopt;
}

}  // namespace

std::string AssetBundle::SceneNameOf(const std::string& assetName) {
  // Without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string name = assetName.substr(assetName.rfind('/') + 1);
  std::string_view suffix = kSceneSuffix;
  // The strict comparison leaves a name that consists of the suffix alone as it is, so it never
  // becomes empty here.
  if (name.size() > suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
  std::error_code ec;
  // A missing file, and below a path already open, give null without a log entry; a bad archive or
  // manifest is logged as an error.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::string canonical = std::filesystem::canonical(path, ec).string();
  if (ec) return nullptr;
  if (OpenPaths().contains(canonical)) return nullptr;

  auto invalid = [&](const std::string& reason) -> std::shared_ptr<AssetBundle> {
    Log::Error("AssetBundle: " + path + ": " + reason);
    return nullptr;
  };

  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) return invalid("not a valid zip archive (" + ZipErrorText(code) + ")");
  // From here the bundle owns the archive, so every early return closes it.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->path_ = path;
  bundle->archive_ = archive;
  Catalog catalog;
  // Returning here destroys the bundle, which closes the archive. canonicalPath_ is still empty,
  // so Unload leaves the set of open paths alone.
  if (auto reason = ReadCatalog(archive, catalog)) return invalid(*reason);
  bundle->assets_ = std::move(catalog.assets);
  bundle->indices_ = std::move(catalog.indices);
  bundle->scenes_ = std::move(catalog.scenes);
  bundle->canonicalPath_ = canonical;
  OpenPaths().insert(canonical);

  if (!bundle->scenes_.empty()) {
    // The source holds only a weak pointer; a shared one would keep the bundle alive for as long
    // as the source stays registered.
    std::weak_ptr<AssetBundle> weak = bundle;
    bundle->sceneToken_ = scene_sources::Add([weak](std::string_view sceneName) {
      auto self = weak.lock();
      if (!self) return std::optional<std::string>();
      try {
        return self->LoadSceneText(std::string(sceneName));
      } catch (const Error& e) {
        // A damaged scene entry is logged and then answered like an unknown scene, so no engine
        // error passes into the scene lookup.
        Log::Error(std::string("AssetBundle: ") + e.what());
        return std::optional<std::string>();
      }
    });
  }
  return bundle;
}

std::optional<std::map<std::string, std::string>> AssetBundle::AssetsOf(std::span<const std::uint8_t> bytes,
                                                                       std::string* whyNot) {
  auto fail = [&](const std::string& reason) -> std::optional<std::map<std::string, std::string>> {
    if (whyNot) *whyNot = reason;
    return std::nullopt;
  };
  // libzip takes an empty buffer for a new, empty archive; a file never is one.
  if (bytes.empty()) return fail("not a valid zip archive (" + ZipErrorText(ZIP_ER_NOZIP) + ")");
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means libzip neither copies nor frees the bytes; they must stay valid until the archive
  // is discarded below.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("not a valid zip archive (" + text + ")");
  }
  zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    // A failed open leaves the source with the caller; after a successful one the archive owns it.
    zip_source_free(source);
    return fail("not a valid zip archive (" + text + ")");
  }
  zip_error_fini(&error);
  Catalog catalog;
  auto reason = ReadCatalog(archive, catalog);
  // Discarded before the reason is looked at, so success and failure both close the archive.
  zip_discard(archive);  // also frees the source
  if (reason) return fail(*reason);
  return std::move(catalog.assets);
}

AssetBundle::~AssetBundle() { Unload(false); }

// Each handle is reset once released, so a second call, such as the destructor's after an explicit
// Unload, does nothing more.
void AssetBundle::Unload(bool /*unloadAllLoadedObjects*/) {
  // Loaded objects are the callers' own copies, so both flags release alike.
  if (sceneToken_ != 0) {
    // The scene source goes first, so that it is no longer registered when the archive closes.
    scene_sources::Remove(sceneToken_);
    sceneToken_ = 0;
  }
  if (!canonicalPath_.empty()) {
    OpenPaths().erase(canonicalPath_);
    canonicalPath_.clear();
  }
  if (archive_) {
    zip_discard(archive_);
    archive_ = nullptr;
  }
  // With the tables empty, later lookups find nothing and so never reach the closed archive.
  assets_.clear();
  indices_.clear();
  scenes_.clear();
}

std::optional<std::string> AssetBundle::AssetType(const std::string& name) const {
  auto it = assets_.find(name);
  if (it == assets_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::uint8_t>> AssetBundle::LoadTextAssetBytes(const std::string& name) {
  auto type = AssetType(name);
  // An unknown name and an asset of another type both give no value; a failed read throws IOError
  // instead.
  if (!type || *type != kTextAssetType) return std::nullopt;
  return ReadEntryBytes(name);
}

std::optional<std::string> AssetBundle::LoadSceneText(const std::string& sceneName) {
  auto it = scenes_.find(sceneName);
  if (it == scenes_.end()) return std::nullopt;
  return ReadEntryText(it->second);
}

std::vector<std::uint8_t> AssetBundle::ReadEntryBytes(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  // at() finds the name because callers take it from assets_ or scenes_, whose names ReadCatalog
  // also put in the index table.
  ReadEntry(archive_, indices_.at(name), bytes, path_ + ": " + name);
  return bytes;
}

std::string AssetBundle::ReadEntryText(const std::string& name) {
  std::string text;
  ReadEntry(archive_, indices_.at(name), text, path_ + ": " + name);
  return text;
}

// Only forgets the paths; bundles still alive keep their archives open, and their later erase of
// an absent path is harmless.
void AssetBundle::ResetForTests() { OpenPaths().clear(); }

}  // namespace engine
