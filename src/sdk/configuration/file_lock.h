#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "sdk/error.h"

namespace tq::sdk::configuration {

/// An exclusive lock between processes (and between two locks of one process), held from
/// a successful `Lock` until the object is destroyed. It locks a separate lock file
/// (`flock`, `LockFileEx` on Windows), so the file it guards can still be replaced.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Opens `path` (created owner-only when missing; a symbolic link is refused) and waits
  /// up to `wait` for the lock.
  MaybeError Lock(const std::string& path,
                  std::chrono::milliseconds wait = std::chrono::seconds(10));

 private:
  // The descriptor, or on Windows the handle, of the open lock file; -1 when none.
  intptr_t handle_ = -1;
};

}  // namespace tq::sdk::configuration
