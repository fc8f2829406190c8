// The temporary file a download is written to as it arrives, hashed with
// SHA-256 on the way, so that nothing is left to read over the whole body
// once the transfer ends.
//
// The file is created as ".<name>.tmp-<pid>-<random>" in the given folder
// (never under the name itself), on the caller's file system, so that the
// caller can rename it into place. It is removed by Remove() and by the
// destructor unless it has been renamed away by then.
//
// Threads: one thread at a time (the network thread while the transfer runs).
// Failure: Create, Append and Finish throw engine::IOError naming the file
// and the reason (engine::Error if the digest fails); the file is then still
// there until Remove().
#pragma once

#include <cstdint>
#include <string>

#include "engine/net/Sha256.h"

namespace engine::http::internal {

class DownloadFile {
 public:
  DownloadFile() = default;
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  void Create(const std::string& folder, const std::string& name);
  // Writes the bytes at the end of the file and adds them to the digest.
  void Append(const char* data, std::size_t size);
  // Flushes and fsyncs the file, closes it and completes the digest.
  void Finish();
  // Closes and unlinks the file, if there is one.
  void Remove();

  bool created() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  // The lowercase hex SHA-256 of the bytes appended; empty before Finish().
  const std::string& sha256Hex() const { return sha256Hex_; }

 private:
  void Close();

  std::string path_;
  int fd_ = -1;
  Sha256 sha_;
  std::uint64_t size_ = 0;
  std::uint64_t flushed_ = 0;  // bytes handed to writeback
  std::string sha256Hex_;
};

}  // namespace engine::http::internal
