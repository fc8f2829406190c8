// Preferences: the preference store, one JSON file of the player's own
// (an object of key -> string or integer).
//
// Open(path) reads the file; a missing file is an empty store. A file that
// cannot be read or is not such an object, or anything but a regular file at
// the path (a FIFO, a folder, a device: opened without blocking, never read),
// is reported at error level (naming the file) and renamed to
// <file>.corrupt-<n> (first free n from 1), so it is never emptied in place;
// the store then starts empty. When it cannot be set aside either, the store
// stays in memory only for this run, so the file is not overwritten.
//
// Every Set (and DeleteKey) writes the whole store through at once and
// atomically (engine::fs::WriteFileAtomic: a temporary file of a unique name
// beside it, fsync, rename over the file, fsync of the folder; the folder is
// created when missing). A crash leaves either the old or the new file, and
// the temporary files of killed runs are removed by the next Open.
// A failed write is logged at error level; the value stays set in memory for
// this run and the file keeps its previous contents (unless only the
// folder's fsync failed: then it holds the new ones). Before Open the store
// lives in memory only.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Preferences {
 public:
  Preferences() = delete;

  static void Open(const std::string& path);
  static const std::string& path();

  static bool HasKey(const std::string& key);
  // The text under key; defaultValue when absent or an integer.
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  // The integer under key; defaultValue when absent or a text.
  static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, std::int32_t value);
  // Removes key and its value; nothing happens when there is no such key.
  static void DeleteKey(const std::string& key);

  // Forgets the file and every value. Tests only.
  static void ResetForTests();
};

}  // namespace engine
