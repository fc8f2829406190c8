// starthost-bundle: packs folders into content bundles, lists them, and makes
// and uses the Ed25519 keys that sign downloadable bundles.
//
//   pack DIR OUT          every file of DIR becomes an asset named by its path
//                         relative to DIR; "*.scene.json" is a Scene, "*.asset"
//                         a data asset of its "$type", anything else a TextAsset
//   list BUNDLE           one "name<TAB>type" line per asset
//   keygen --private F --public F
//   sign BUNDLE --key F   prints the base64 signature of the file's bytes
//
// Errors go to stderr as "error: TEXT" with exit status 1; pack writes to a
// temporary file beside OUT and renames it, so a failed pack leaves no OUT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/Signature.h"
#include "engine/base/errors.h"

namespace fs = std::filesystem;

namespace {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const fs::path& path) {
  try {
    return engine::fs::ReadFile(path.string());
  } catch (const engine::fs::ReadError& e) {
    throw ToolError("cannot read " + path.string() + ": " + e.reason());
  }
}

std::string TrimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

struct Asset {
  std::string name;
  std::string type;
  std::string bytes;
};

std::string TypeOf(const std::string& name, const std::string& bytes, const fs::path& file) {
  if (name.ends_with(engine::AssetBundle::kSceneSuffix)) return engine::AssetBundle::kSceneType;
  if (!name.ends_with(".asset")) return engine::AssetBundle::kTextAssetType;
  nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
  if (document.is_discarded())
    throw ToolError(file.string() + ": bad .asset JSON: not valid JSON");
  if (!document.is_object())
    throw ToolError(file.string() + ": bad .asset JSON: not an object");
  auto type = document.find("$type");
  if (type == document.end() || !type->is_string() || type->get<std::string>().empty())
    throw ToolError(file.string() + ": bad .asset JSON: no \"$type\" text");
  return type->get<std::string>();
}

std::vector<Asset> Collect(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ToolError("no such folder: " + dir.string());
  // Names first, in order, so that errors and the archive do not depend on folder order.
  std::map<std::string, fs::path> files;
  try {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        files.emplace(fs::relative(entry.path(), dir).generic_string(), entry.path());
  } catch (const fs::filesystem_error& e) {
    throw ToolError(std::string("cannot read the folder: ") + e.what());
  }
  std::vector<Asset> assets;
  std::map<std::string, std::string> scenes;  // scene name -> asset name
  for (const auto& [name, file] : files) {
    if (name == engine::AssetBundle::kManifestName)
      throw ToolError(file.string() + ": the name is reserved for the manifest");
    std::string bytes = ReadFile(file);
    std::string type = TypeOf(name, bytes, file);
    if (type == engine::AssetBundle::kSceneType) {
      std::string scene = engine::AssetBundle::SceneNameOf(name);
      auto [it, fresh] = scenes.emplace(scene, name);
      if (!fresh)
        throw ToolError("two scenes named \"" + scene + "\": " + it->second + " and " + name);
    }
    assets.push_back({name, std::move(type), std::move(bytes)});
  }
  return assets;
}

// Adds one entry with a fixed time stamp, so that equal input packs to equal bytes.
void AddEntry(zip* archive, const std::string& name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source) throw ToolError(name + ": " + zip_strerror(archive));
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    throw ToolError(name + ": " + zip_strerror(archive));
  }
  constexpr zip_uint16_t kTime = 0;                    // 00:00:00
  constexpr zip_uint16_t kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), kTime, kDate, 0) != 0)
    throw ToolError(name + ": " + zip_strerror(archive));
}

void Pack(const fs::path& dir, const fs::path& out) {
  std::vector<Asset> assets = Collect(dir);
  nlohmann::json table = nlohmann::json::object();
  for (const auto& a : assets) table[a.name] = a.type;
  std::string manifest = nlohmann::json{{"assets", table}}.dump();

  fs::path temp = out;
  temp += ".partial-" + std::to_string(::getpid());
  int code = 0;
  zip* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ToolError("cannot write " + out.string() + ": " + text);
  }
  try {
    AddEntry(archive, engine::AssetBundle::kManifestName, manifest);
    for (const auto& a : assets) AddEntry(archive, a.name, a.bytes);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  if (zip_close(archive) != 0) {
    std::string text = zip_strerror(archive);
    zip_discard(archive);
    std::error_code ec;
    fs::remove(temp, ec);
    throw ToolError("cannot write " + out.string() + ": " + text);
  }
  std::error_code ec;
  fs::rename(temp, out, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw ToolError("cannot write " + out.string() + ": " + ec.message());
  }
}

void List(const std::string& path) {
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  if (!bundle) throw ToolError("cannot open " + path + " as a bundle");
  for (const auto& [name, type] : bundle->Assets()) std::cout << name << '\t' << type << '\n';
}

void WriteNew(const std::string& path, const std::string& text, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw ToolError("cannot create " + path + ": " + std::strerror(errno));
  // The umask may have narrowed the mode; a private key must not be wider, so set it exactly.
  bool ok = ::fchmod(fd, mode) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    throw ToolError("cannot write " + path + ": " + std::strerror(saved));
  }
}

void Keygen(const std::string& privatePath, const std::string& publicPath) {
  std::error_code ec;
  for (const auto& p : {privatePath, publicPath})
    if (fs::exists(p, ec)) throw ToolError(p + " exists; a key is never overwritten");
  auto pair = engine::GenerateEd25519KeyPair();
  WriteNew(privatePath, pair.privateKey + "\n", 0600);
  try {
    WriteNew(publicPath, pair.publicKey + "\n", 0644);
  } catch (...) {
    ::unlink(privatePath.c_str());
    throw;
  }
}

void Sign(const std::string& bundlePath, const std::string& keyPath) {
  std::string bytes = ReadFile(bundlePath);
  std::string key = TrimRight(ReadFile(keyPath));
  std::string signature;
  try {
    signature = engine::SignEd25519(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), key);
  } catch (const engine::ArgumentError& e) {
    throw ToolError(keyPath + ": " + e.what());
  }
  std::cout << signature << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Packs, lists and signs content bundles."};
  app.require_subcommand(1);

  std::string dir, out, bundle, privateKey, publicKey, signKey;
  auto* pack = app.add_subcommand("pack", "Pack a folder into a bundle");
  pack->add_option("DIR", dir, "Folder to pack")->required();
  pack->add_option("OUT", out, "Bundle file to write")->required();
  auto* list = app.add_subcommand("list", "List a bundle's assets and their types");
  list->add_option("BUNDLE", bundle, "Bundle file")->required();
  auto* keygen = app.add_subcommand("keygen", "Make an Ed25519 key pair");
  keygen->add_option("--private", privateKey, "Private key file to create (mode 0600)")->required();
  keygen->add_option("--public", publicKey, "Public key file to create")->required();
  auto* sign = app.add_subcommand("sign", "Print the base64 signature of a file");
  sign->add_option("BUNDLE", bundle, "File to sign")->required();
  sign->add_option("--key", signKey, "Private key file")->required();

  CLI11_PARSE(app, argc, argv);
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    std::cerr << engine::LogLevelName(level) << ": " << text << '\n';
  });
  try {
    if (*pack) Pack(dir, out);
    if (*list) List(bundle);
    if (*keygen) Keygen(privateKey, publicKey);
    if (*sign) Sign(bundle, signKey);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
