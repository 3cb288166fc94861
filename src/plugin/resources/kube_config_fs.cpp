#include "plugin/resources/kube_config_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "sdk/encoding/sprintf.h"

namespace tq::plugin::resources {
namespace {

std::atomic<int> exchange_error_for_testing{0};

Error FileSystemError(const char* op, const std::string& path, int err) {
  return MakeError(Sprintf("%s %s: %s", {op, path, std::strerror(err)}));
}

// Exchanges two paths in one step; 0 or the errno value. Kernels before 3.15 and some file
// systems (network and FUSE ones among them) refuse with ENOSYS or EINVAL.
int ExchangePaths(const std::string& a, const std::string& b) {
  if (int forced = exchange_error_for_testing.load()) return forced;
#if defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
#elif defined(SYS_renameat2)
  if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 1u << 1) == 0) return 0;
  return errno;
#else
  return ENOSYS;
#endif
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

MaybeError CreateUniqueFile(const std::string& dir, const std::string& prefix,
                            const std::string& suffix, std::string* path) {
  std::string name = dir + "/" + prefix + "XXXXXX" + suffix;
  int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return FileSystemError("open", name, errno);
  ::close(fd);
  *path = name;
  return std::nullopt;
}

MaybeError CreateUniqueDirectory(const std::string& dir, const std::string& prefix,
                                 std::string* path) {
  std::string name = dir + "/" + prefix + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return FileSystemError("mkdir", name, errno);
  *path = name;
  return std::nullopt;
}

MaybeError ReplaceDirectory(const std::string& from, const std::string& to,
                            const std::string& aside, std::string* old) {
  old->clear();
  const Error unable =
      MakeError(Sprintf("Unable to extract config archive to desired location: %s", {to}));
  int err = PathExists(to) ? ExchangePaths(from, to) : ENOENT;
  if (err == 0) {
    *old = from;
    return std::nullopt;
  }
  if (err == ENOENT) {
    if (::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
    // Another run put its copy there meanwhile: take its place in one step after all.
    if ((errno != EEXIST && errno != ENOTEMPTY) || ExchangePaths(from, to) != 0) return unable;
    *old = from;
    return std::nullopt;
  }
  if (err != EINVAL && err != ENOSYS) return unable;

  // Without the exchange the old configuration is briefly away.
  bool moved = ::rename(to.c_str(), aside.c_str()) == 0;
  if (!moved && errno != ENOENT) return FileSystemError("remove", to, errno);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (moved) ::rename(aside.c_str(), to.c_str());
    return unable;
  }
  if (moved) *old = aside;
  return std::nullopt;
}

void RemoveStaleLeftovers(
    const std::string& dir,
    const std::function<bool(const std::string& name, bool directory)>& ours) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const time_t now = ::time(nullptr);
  while (struct dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= 60 || !ours(name, directory)) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ::closedir(d);
}

void SetExchangeErrorForTesting(int error) {
  exchange_error_for_testing.store(error);
}

}  // namespace tq::plugin::resources
