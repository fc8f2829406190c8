#include "engine/net/internal/DownloadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/base/errors.h"

namespace engine::http::internal {

namespace {
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
}  // namespace

DownloadFile::~DownloadFile() { Remove(); }

void DownloadFile::Create(const std::string& folder, const std::string& name) {
  std::random_device random;
  const std::string stem = folder + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-";
  // O_EXCL with a fresh random part: a leftover of another run is never reused.
  for (int attempt = 0;; ++attempt) {
    std::string path = stem + std::to_string(random());
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      path_ = std::move(path);
      return;
    }
    if (errno != EEXIST || attempt == 8)
      throw IOError("cannot create a temporary file in " + folder + ": " + std::strerror(errno));
  }
}

void DownloadFile::Append(const char* data, std::size_t size) {
  sha_.Update(data, size);
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IOError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
  // Start writing back what has arrived, so the fsync at the end waits for
  // the last piece only, not the whole body.
  if (size_ - flushed_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(size_ - flushed_), SYNC_FILE_RANGE_WRITE);
    flushed_ = size_;
  }
}

void DownloadFile::Finish() {
  if (::fsync(fd_) != 0) throw IOError("cannot flush " + path_ + ": " + std::strerror(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw IOError("cannot close " + path_ + ": " + std::strerror(errno));
  sha256Hex_ = sha_.FinishHex();
}

void DownloadFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DownloadFile::Remove() {
  Close();
  if (!path_.empty()) ::unlink(path_.c_str());  // gone already when the caller renamed it
  path_.clear();
}

}  // namespace engine::http::internal
