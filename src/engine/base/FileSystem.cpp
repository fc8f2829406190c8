#include "engine/base/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/base/errors.h"

namespace engine::fs {
namespace {

Fault injected = Fault::None;

std::string ErrnoText(int err) { return std::strerror(err); }

// Closes the descriptor and removes the temporary file unless committed.
struct TempFile {
  std::string path;
  int fd = -1;
  bool committed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!committed && !path.empty()) ::unlink(path.c_str());
  }
};

// Makes the rename last. Its failure fails the write, though the new content
// is in place by then: the caller must not rely on it surviving a crash.
void FsyncFolder(const std::string& folder, const std::string& path) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;  // the data is renamed already; a folder we cannot open is no failure
  int rc = 0;
  if (injected == Fault::FolderSyncFails) {
    rc = -1;
    errno = EIO;
  } else {
    rc = ::fsync(dfd);
  }
  int err = errno;
  ::close(dfd);
  // EINVAL: the file system syncs no folders, so there is nothing to wait for.
  if (rc != 0 && err != EINVAL) throw IOError("cannot sync the folder of " + path + ": " + ErrnoText(err));
}

void Rename(const std::string& from, const std::string& path) {
  if (injected == Fault::RenameFails) throw IOError("cannot replace " + path + ": " + ErrnoText(EIO));
  if (::rename(from.c_str(), path.c_str()) != 0) throw IOError("cannot replace " + path + ": " + ErrnoText(errno));
}

// ".<file name>.tmp-": the start of every temporary name for that target.
std::string TemporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

std::string FolderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// The writer's process id in a temporary name "<prefix><pid>-<n>"; 0 when
// the name has no such form.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) return 0;
  std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) return 0;
  pid_t pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Closes the descriptor when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ReadError::ReadError(const std::string& path, std::string reason)
    : IOError("cannot read file " + path + ": " + reason), reason_(std::move(reason)) {}

std::string ReadFile(const std::string& path) {
  // Non-blocking, so that a FIFO or a device at the path cannot hang the open.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) throw ReadError(path, errno == ENXIO ? "not a regular file" : ErrnoText(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throw ReadError(path, ErrnoText(errno));
  // A folder opens; reading it is no file.
  if (S_ISDIR(st.st_mode)) throw ReadError(path, "it is a folder");
  if (!S_ISREG(st.st_mode)) throw ReadError(path, "not a regular file");
  // Sized from the file, with one spare byte so the end shows without growing.
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == content.size()) content.resize(content.size() * 2);
    ssize_t n = ::read(file.fd, content.data() + size, content.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ReadError(path, ErrnoText(errno));
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  content.resize(size);
  return content;
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
  std::filesystem::path target(path);
  std::string folder = FolderOf(target);
  std::random_device rd;
  TempFile temp;
  temp.path = folder + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(rd());
  temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (temp.fd < 0) {
    int err = errno;
    temp.path.clear();
    throw IOError("cannot create a temporary file in " + folder + ": " + ErrnoText(err));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n;
    if (injected == Fault::DiskFull) {
      n = -1;
      errno = ENOSPC;
    } else {
      n = ::write(temp.fd, bytes.data() + written, bytes.size() - written);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IOError("cannot write " + path + ": " + ErrnoText(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  if (injected == Fault::DiskFull && bytes.empty())
    throw IOError("cannot write " + path + ": " + ErrnoText(ENOSPC));
  if (::fsync(temp.fd) != 0) throw IOError("cannot flush " + path + ": " + ErrnoText(errno));
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) throw IOError("cannot close " + path + ": " + ErrnoText(errno));
  Rename(temp.path, path);
  temp.committed = true;
  FsyncFolder(folder, path);
}

void RenameIntoPlace(const std::string& temporaryPath, const std::string& path) {
  Rename(temporaryPath, path);
  FsyncFolder(FolderOf(std::filesystem::path(path)), path);
}

void RemoveStaleTemporaries(const std::string& path) {
  std::filesystem::path target(path);
  std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), ec)) {
    std::string name = entry.path().filename().string();
    pid_t writer = WriterOf(name, prefix);
    if (writer <= 0 || entry.symlink_status(ec).type() != std::filesystem::file_type::regular) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;  // its writer runs (or is not ours to ask)
    std::filesystem::remove(entry.path(), ec);
  }
}

void SetFaultForTests(Fault fault) { injected = fault; }

}  // namespace engine::fs
