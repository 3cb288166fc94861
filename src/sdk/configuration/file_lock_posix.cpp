/*
 * Implements the lock with flock on a descriptor that stays open for as long as the lock is held.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration {

FileLock::~FileLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));  // closing releases the lock
}

MaybeError FileLock::Lock(const std::string& path, std::chrono::milliseconds wait) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return PathError("open", path, errno);
  // Polling rather than blocking, so that a stopped holder cannot hang every command.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since close and later calls may overwrite errno.
    int e = errno;
    if (e == EINTR) continue;
    // The deadline is checked after an attempt, so a wait of zero still tries once.
    if (e != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      if (e == EWOULDBLOCK) return MakeError("timed out waiting for the lock " + path);
      return PathError("lock", path, e);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A lock this object already held is released only now, so a failed attempt leaves it in place.
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = fd;
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
