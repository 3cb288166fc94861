/*
 * Fills a buffer from getrandom and, if that stops short, from /dev/urandom, resuming at the first
 * unfilled byte.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "sdk/random_source.h"

namespace tq::sdk {

size_t SystemRandomBytes(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(out + done, size - done, 0);
    // A signal interrupted the call before it delivered bytes, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // ENOSYS on a kernel before 3.17
    done += static_cast<size_t>(n);
  }
  if (done == size) return done;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  // The short count tells RandomBytes where its own fallback must begin.
  if (fd < 0) return done;
  while (done < size) {
    ssize_t n = read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done;
}

uint64_t ProcessNumber() {
  return static_cast<uint64_t>(getpid());
}

}  // namespace tq::sdk
