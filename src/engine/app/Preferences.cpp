/*
 * Holds the preferences as a JSON object in memory: getters answer from it, and setters change it
 * first and then have WriteThrough save the whole object. Open decides where that goes and whether
 * the file may be written at all, through the store's path and writable flag. Calling Open again
 * drops the values in memory and starts from the new path.
 */
#include "engine/app/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"

namespace engine {
namespace {

namespace sfs = std::filesystem;

struct Store {
  std::string path;
  // False until Open runs, and again when an unusable file could not be moved away; WriteThrough
  // then leaves the disk alone.
  bool writable = false;
  nlohmann::json values = nlohmann::json::object();
};

Store& TheStore() {
  static Store store;
  return store;
}

std::string ErrnoText() { return std::strerror(errno); }

// Reads the file; returns an empty reason on success.
std::string ReadStore(const std::string& path, nlohmann::json& out) {
  std::string text;
  try {
    text = engine::fs::ReadFile(path);
  } catch (const engine::fs::ReadError& e) {
    // A folder, FIFO or device there is no store file at all.
    if (e.reason() == "not a regular file" || e.reason() == "it is a folder") return "not a regular file";
    return "cannot read it: " + e.reason();
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return std::string("malformed JSON: ") + e.what();
  }
  if (!doc.is_object()) return "not a JSON object";
  // One unsuitable value rejects the whole file: 2147483648, one above INT32_MAX, is refused, as
  // are booleans, nulls and nested objects.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = *it;
    bool ok = v.is_string() || (v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN &&
                                v.get<std::int64_t>() <= INT32_MAX);
    if (!ok) return "the value of \"" + it.key() + "\" is neither a text nor a 32-bit integer";
  }
  // Assigned only after every check, so a failed read leaves the caller's object untouched.
  out = std::move(doc);
  return {};
}

void WriteThrough() {
  auto& s = TheStore();
  if (!s.writable) return;
  sfs::path file(s.path);
  std::error_code ec;
  // The error code is not examined: if the folder is still missing, creating the temporary file
  // fails and is logged below.
  if (file.has_parent_path()) sfs::create_directories(file.parent_path(), ec);
  // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw out of
  // the setter. The value in memory keeps its original bytes.
  std::string data = s.values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  try {
    // Only the player reads its preferences.
    engine::fs::WriteFileAtomic(s.path, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
                                0600);
  } catch (const engine::IOError& e) {
    Log::Error(std::string("Preferences: ") + e.what());
  }
}

}  // namespace

void Preferences::Open(const std::string& path) {
  auto& s = TheStore();
  s.path = path;
  s.values = nlohmann::json::object();
  // Set before the early return below, so that the first Set can create a missing file.
  s.writable = true;
  engine::fs::RemoveStaleTemporaries(path);
  std::error_code ec;
  // Only a definite "does not exist" ends here; when the check itself fails, ReadStore finds out
  // the reason.
  if (!sfs::exists(sfs::path(path), ec) && !ec) return;
  nlohmann::json loaded;
  std::string reason = ReadStore(path, loaded);
  if (reason.empty()) {
    s.values = std::move(loaded);
    return;
  }
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    // rename replaces an existing file silently, so each name is probed first: with ".corrupt-1"
    // taken, n moves on to 2.
    if (sfs::exists(sfs::path(aside), ec) || ec) {
      if (ec) break;
      continue;
    }
    if (::rename(path.c_str(), aside.c_str()) == 0) {
      Log::Error("Preferences: the store file " + path + " is unusable (" + reason + "); set aside as " + aside);
      return;
    }
    break;
  }
  s.writable = false;
  Log::Error("Preferences: the store file " + path + " is unusable (" + reason + ") and cannot be set aside (" +
             ErrnoText() + "); preferences are kept in memory only");
}

const std::string& Preferences::path() { return TheStore().path; }

bool Preferences::HasKey(const std::string& key) { return TheStore().values.contains(key); }

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  const auto& v = TheStore().values;
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : defaultValue;
}

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t defaultValue) {
  const auto& v = TheStore().values;
  auto it = v.find(key);
  return it != v.end() && it->is_number_integer() ? it->get<std::int32_t>() : defaultValue;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  // Replaces whatever the key held, so an integer can turn into a text.
  TheStore().values[key] = value;
  WriteThrough();
}

void Preferences::SetInt(const std::string& key, std::int32_t value) {
  TheStore().values[key] = value;
  WriteThrough();
}

void Preferences::DeleteKey(const std::string& key) {
  // Nothing is written when no key was erased.
  if (TheStore().values.erase(key) > 0) WriteThrough();
}

void Preferences::ResetForTests() {
  auto& s = TheStore();
  s.path.clear();
  // Later Sets stay in memory until a test calls Open.
  s.writable = false;
  s.values = nlohmann::json::object();
}

}  // namespace engine
