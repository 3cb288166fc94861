#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration {
namespace {

// The file a symbolic link finally names, so that the link itself survives the rename.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

MaybeError WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("write", path, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

// Temporary files of ours that an interrupted write left behind; a minute is far longer
// than any write takes, so a younger one may belong to a process still writing.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".tmp-";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const time_t now = time(nullptr);
  while (struct dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (now - st.st_mtime > 60) unlink(path.c_str());
  }
  closedir(d);
}

void SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename is already done
  close(fd);
}

}  // namespace

MaybeError WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode) {
  // Replacing a dangling link with a file would lose the link the user made.
  if (IsDanglingSymlink(path))
    return MakeError(path + " is a symbolic link to a file that does not exist");
  const std::string target = ResolveTarget(path);
  size_t slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return PathError("open", target, EISDIR);
  RemoveStaleTemporaries(dir, base);

  std::string tmp = dir + "/." + base + ".tmp-XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return PathError("open", tmp, errno);

  auto fail = [&](Error err) -> MaybeError {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    return err;
  };

  if (fchmod(fd, replacing ? (old.st_mode & 07777) : mode) != 0)
    return fail(PathError("chmod", tmp, errno));
  if (replacing && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Only root can hand the file back to its owner; anyone else keeps their own.
    [[maybe_unused]] int ignored = fchown(fd, old.st_uid, old.st_gid);
  }
  if (auto err = InjectedWriteFault("write")) return fail(*err);
  if (auto err = WriteAll(fd, data, tmp)) return fail(*err);
  if (auto err = InjectedWriteFault("sync")) return fail(*err);
  if (fsync(fd) != 0) return fail(PathError("sync", tmp, errno));
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(PathError("close", tmp, errno));
  if (auto err = InjectedWriteFault("rename")) return fail(*err);
  if (rename(tmp.c_str(), target.c_str()) != 0) return fail(PathError("rename", target, errno));
  SyncDirectory(dir);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
