// File operations the host needs beyond the standard library: an atomic
// whole-file write, and a seam through which tests inject faults (a full
// disk, a failing rename) into exactly these operations.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine::fs {

// Writes bytes as the whole content of path: into a temporary file in the
// same folder, flushed and fsynced, then renamed over path, and the folder
// fsynced. Readers see either the old content or the new one, never a part.
// Throws IOError naming the path on failure; the temporary file is removed
// and an existing file at path is left as it was.
// A new file gets `mode` (before the umask).
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode = 0644);

enum class Fault {
  None,
  DiskFull,      // every write fails with "No space left on device"
  RenameFails,   // the final rename fails
};

// Tests only: the fault applies to every later WriteFileAtomic until reset.
void SetFaultForTests(Fault fault);

}  // namespace engine::fs
