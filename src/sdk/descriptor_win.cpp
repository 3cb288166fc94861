#include <io.h>
#include <wchar.h>

#include <cerrno>
#include <climits>

#include "sdk/descriptor.h"
#include "sdk/wide_text.h"

namespace tq::sdk {

long WriteSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, size > INT_MAX ? INT_MAX : static_cast<unsigned>(size));
}

long ReadSome(int fd, char* data, std::size_t size) {
  return _read(fd, data, size > INT_MAX ? INT_MAX : static_cast<unsigned>(size));
}

int CloseDescriptor(int fd) {
  return _close(fd) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) {
  return _wunlink(Widen(path).c_str()) == 0 ? 0 : errno;
}

}  // namespace tq::sdk
