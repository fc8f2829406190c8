#include "support/TestBundles.h"

#include <zip.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace testsupport {

void WriteBundle(const std::filesystem::path& path, const std::vector<BundleAsset>& assets) {
  std::filesystem::create_directories(path.parent_path());
  nlohmann::json manifest = {{"assets", nlohmann::json::object()}};
  for (const auto& a : assets) manifest["assets"][a.name] = a.type;
  std::string manifestText = manifest.dump();

  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create bundle " + path.string());
  auto add = [&](const std::string& name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (source) zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name + " to " + path.string());
    }
  };
  add("__manifest.json", manifestText);
  for (const auto& a : assets) add(a.name, a.bytes);
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write bundle " + path.string());
  }
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
