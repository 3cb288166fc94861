#include "sdk/descriptor.h"

#include <cerrno>

namespace tq::sdk {

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    long n = WriteSome(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace tq::sdk
