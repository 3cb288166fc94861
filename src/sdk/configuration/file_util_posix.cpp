#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration {

std::string ShownPath(const std::string& path) {
  return path;
}

int MakeDirectory(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

MaybeError ReadFile(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  return ReadAndClose(fd, path, 0, "", out);
}

MaybeError ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out) {
  if (IsDanglingSymlink(path))
    return MakeError(path + " is a symbolic link to a file that does not exist");
  // Opening a device can act on it, so anything else is refused unopened; the check after
  // opening catches a file swapped in between.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return MakeError(path + " is not a regular file");
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return PathError("open", path, errno);
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return PathError("stat", path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return MakeError(path + " is not a regular file");
  }
  return ReadRegularAndClose(fd, path, static_cast<unsigned long long>(st.st_size), max_bytes, out);
}

bool IsDanglingSymlink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace tq::sdk::configuration
