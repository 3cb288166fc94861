#pragma once

#include <chrono>
#include <string>

#include "sdk/error.h"

namespace tq::sdk::configuration {

/// An exclusive lock between processes (and between two locks of one process), held from
/// a successful `Lock` until the object is destroyed. It is a `flock` on a separate lock
/// file, so the file it guards can still be replaced by a rename.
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
  int fd_ = -1;
};

}  // namespace tq::sdk::configuration
