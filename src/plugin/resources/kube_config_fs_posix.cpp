#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "plugin/resources/kube_config_fs.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::resources {

// Kernels before 3.15 and some file systems (network and FUSE ones among them) refuse with
// ENOSYS or EINVAL.
int ExchangePaths(const std::string& a, const std::string& b) {
#if defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
#elif defined(SYS_renameat2)
  // The flag is written as a number because this branch is built only where the RENAME_EXCHANGE
  // macro is missing.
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

MaybeError CreateUniqueFile(const std::string& dir, const std::string& prefix,
                            const std::string& suffix, std::string* path) {
  std::string name = dir + "/" + prefix + "XXXXXX" + suffix;
  // mkostemps replaces the six X in place and needs the suffix length to find them; it creates the
  // file with mode 0600.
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
    // An entry changed exactly 60 seconds ago stays and one of 61 can go; a time in the future
    // gives a negative age and stays too.
    if (now - st.st_mtime <= 60 || !ours(name, directory)) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ::closedir(d);
}

int OpenPrivateFile(const std::string& path, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  // The mode given to open counts only for a new file and is cut by the umask, so fchmod applies
  // it to an existing file too.
  if (fd >= 0) ::fchmod(fd, mode);
  return fd;
}

int CreateExclusiveFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int RenameOver(const std::string& from, const std::string& to) {
  // A directory that is not empty is not replaced: EEXIST or ENOTEMPTY comes back, which
  // ReplaceDirectory looks for.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace tq::plugin::resources
