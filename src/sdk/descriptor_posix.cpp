#include <unistd.h>

#include <cerrno>

#include "sdk/descriptor.h"

namespace tq::sdk {

long WriteSome(int fd, const char* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

long ReadSome(int fd, char* data, std::size_t size) {
  return static_cast<long>(::read(fd, data, size));
}

int CloseDescriptor(int fd) {
  return ::close(fd) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace tq::sdk
