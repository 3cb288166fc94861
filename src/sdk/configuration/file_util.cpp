#include "sdk/configuration/file_util.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sdk/descriptor.h"

namespace tq::sdk::configuration {

Error PathError(const std::string& op, const std::string& path, int errno_value) {
  std::string reason = std::strerror(errno_value);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return MakeError(op + " " + ShownPath(path) + ": " + reason);
}

// Where paths are UTF-16 (Windows), text that is not UTF-8 cannot be converted: such a path
// is empty, so the operation on it fails instead of the program.
std::filesystem::path Utf8Path(const std::string& path) {
  try {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string Utf8String(const std::filesystem::path& path) {
  try {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return "";
  }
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
  for (fs::path p = Utf8Path(path); !p.empty(); p = p.parent_path()) {
    fs::file_status st = fs::status(p, ec);
    if (fs::is_directory(st)) break;
    if (fs::exists(st)) {
      *failed = Utf8String(p);
      return EEXIST;
    }
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  // Each level is made with `mode` at once, never with wider bits narrowed afterwards.
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    int e = MakeDirectory(Utf8String(*level), mode);
    if (e != 0 && !(e == EEXIST && fs::is_directory(*level, ec))) {
      *failed = Utf8String(*level);
      return e;
    }
  }
  return 0;
}

MaybeError ReadAndClose(int fd, const std::string& path, size_t max_bytes,
                        const std::string& too_large, std::string* out) {
  std::string data;
  char buf[8192];
  for (;;) {
    long n = ReadSome(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      (void)CloseDescriptor(fd);  // the read error is the one to report
      return PathError("read", path, e);
    }
    if (n == 0) break;
    if (max_bytes != 0 && data.size() + static_cast<size_t>(n) > max_bytes) {
      (void)CloseDescriptor(fd);  // a file read only is closed without loss
      return MakeError(too_large);
    }
    data.append(buf, static_cast<size_t>(n));
  }
  (void)CloseDescriptor(fd);  // a file read only is closed without loss
  *out = std::move(data);
  return std::nullopt;
}

MaybeError ReadRegularAndClose(int fd, const std::string& path, unsigned long long size,
                               size_t max_bytes, std::string* out) {
  const std::string too_large =
      ShownPath(path) + " is larger than " + std::to_string(max_bytes / 1024) + " KiB";
  if (size > max_bytes) {
    (void)CloseDescriptor(fd);  // a file read only is closed without loss
    return MakeError(too_large);
  }
  return ReadAndClose(fd, path, max_bytes, too_large, out);
}

}  // namespace tq::sdk::configuration
