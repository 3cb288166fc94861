#include "sdk/configuration/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tq::sdk::configuration {

Error PathError(const std::string& op, const std::string& path, int errno_value) {
  std::string reason = std::strerror(errno_value);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return MakeError(op + " " + path + ": " + reason);
}

MaybeError MakeDirAll(const std::string& path, mode_t mode) {
  std::string failed;
  int e = CreateDirectories(path, mode, &failed);
  if (e == 0) return std::nullopt;
  return PathError("mkdir", failed, e == EEXIST ? ENOTDIR : e);
}

int CreateDirectories(const std::string& path, mode_t mode, std::string* failed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) {
    failed->clear();
    return ENOENT;
  }
  // The missing levels, deepest first; a level taken by a file stops the walk.
  std::vector<fs::path> missing;
  for (fs::path p = path; !p.empty(); p = p.parent_path()) {
    fs::file_status st = fs::status(p, ec);
    if (fs::is_directory(st)) break;
    if (fs::exists(st)) {
      *failed = p.string();
      return EEXIST;
    }
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (missing.empty()) return 0;
  std::error_code made;
  fs::create_directories(path, made);
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (!fs::is_directory(*level, ec)) {
      *failed = level->string();
      return made ? made.value() : EEXIST;
    }
    // create_directories makes every level with all bits less the umask; mkdir(2) with
    // `mode` would have left out the bits `mode` lacks as well.
    fs::permissions(*level, fs::perms(~mode & 0777), fs::perm_options::remove, ec);
  }
  return 0;
}

namespace {

// Reads `fd` to its end and closes it; a `max_bytes` other than 0 ends with `too_large` once
// the data would pass it (a file may grow while it is read).
MaybeError ReadAndClose(int fd, const std::string& path, size_t max_bytes,
                        const std::string& too_large, std::string* out) {
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      return PathError("read", path, e);
    }
    if (n == 0) break;
    if (max_bytes != 0 && data.size() + static_cast<size_t>(n) > max_bytes) {
      close(fd);
      return MakeError(too_large);
    }
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  *out = std::move(data);
  return std::nullopt;
}

}  // namespace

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
  const std::string too_large =
      path + " is larger than " + std::to_string(max_bytes / 1024) + " KiB";
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    close(fd);
    return MakeError(too_large);
  }
  return ReadAndClose(fd, path, max_bytes, too_large, out);
}

bool IsDanglingSymlink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace tq::sdk::configuration
