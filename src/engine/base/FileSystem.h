// File operations the host needs beyond the standard library: a whole-file
// read, an atomic whole-file write or rename into place, the removal of what
// killed writes left,
// and a seam through which tests inject faults (a full disk, a failing
// rename or folder sync) into exactly these operations.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/base/errors.h"

namespace engine::fs {

// A failed ReadFile: what() is "cannot read file <path>: <reason>", the
// reason being "it is a folder", "not a regular file" (a FIFO, socket or
// device) or the system's text ("Permission denied").
class ReadError : public IOError {
 public:
  ReadError(const std::string& path, std::string reason);
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The whole content of the file at path, as bytes in a string. Throws
// ReadError when it cannot be opened or read, or is no regular file; it never
// blocks at the open (a FIFO at the path is refused, not waited on).
std::string ReadFile(const std::string& path);

// Writes bytes as the whole content of path: into a temporary file in the
// same folder, flushed and fsynced, then renamed over path, and the folder
// fsynced. Readers see either the old content or the new one, never a part.
// Throws IOError naming the path on failure; the temporary file is removed
// and an existing file at path is left as it was, except when only the
// folder's fsync fails: the new content is in place then, not known to last.
// A new file gets `mode` (before the umask).
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode = 0644);

// The last steps of WriteFileAtomic for a file the caller wrote and fsynced
// itself (a download): renames temporaryPath over path, in the same folder,
// then fsyncs the folder. Throws IOError naming path, as WriteFileAtomic
// does; a failed rename leaves both files as they were.
void RenameIntoPlace(const std::string& temporaryPath, const std::string& path);

// Removes the temporary files that WriteFileAtomic for path (or a download
// meant for path) left in its folder in a process that no longer runs (one
// killed midway). They are named ".<file name>.tmp-<pid>-<n>"; one of a running process, or any other
// name, is left alone. Errors are ignored: a leftover is tried again next time.
void RemoveStaleTemporaries(const std::string& path);

enum class Fault {
  None,
  DiskFull,         // every write fails with "No space left on device"
  RenameFails,      // the final rename fails
  FolderSyncFails,  // the folder's fsync after the rename fails with EIO
};

// Tests only: the fault applies to every later WriteFileAtomic (the last two
// also to RenameIntoPlace) until reset.
void SetFaultForTests(Fault fault);

}  // namespace engine::fs
