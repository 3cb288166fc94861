#include <io.h>
#include <wchar.h>

#include <cerrno>
#include <climits>

#include "sdk/descriptor.h"
#include "sdk/wide_text.h"

namespace tq::sdk {

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    int n = _write(fd, data, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int CloseDescriptor(int fd) {
  return _close(fd) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) {
  return _wunlink(Widen(path).c_str()) == 0 ? 0 : errno;
}

}  // namespace tq::sdk
