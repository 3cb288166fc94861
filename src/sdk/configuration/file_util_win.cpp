#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "sdk/configuration/file_util.h"
#include "sdk/wide_text.h"

namespace tq::sdk::configuration {
namespace {

// Opened sharing deletion as well, which the C runtime's open does not: a writer replaces
// the file while another command reads it, and that replace would fail with "access denied".
// Binary: the C runtime would otherwise turn CR LF into LF as it reads. -1 with errno set
// when it cannot be opened.
int OpenForReading(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // As the C runtime's open maps them.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
      case ERROR_FILENAME_EXCED_RANGE:
        errno = ENOENT;
        break;
      case ERROR_TOO_MANY_OPEN_FILES:
        errno = EMFILE;
        break;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
      default:
        errno = EINVAL;
    }
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

}  // namespace

std::string ShownPath(const std::string& path) {
  std::string shown = path;
  for (char& ch : shown)
    if (ch == '/') ch = '\\';
  return shown;
}

int MakeDirectory(const std::string& path, mode_t) {
  if (CreateDirectoryW(Widen(path).c_str(), nullptr)) return 0;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
}

MaybeError ReadFile(const std::string& path, std::string* out) {
  int fd = OpenForReading(Widen(path));
  if (fd < 0) return PathError("open", path, errno);
  return ReadAndClose(fd, path, 0, "", out);
}

MaybeError ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out) {
  if (IsDanglingSymlink(path))
    return MakeError(ShownPath(path) + " is a symbolic link to a file that does not exist");
  // Opening a device (CON, NUL, a pipe) can act on it or wait, so anything else is refused
  // unopened; the check after opening catches a file swapped in between.
  const std::wstring wide = Widen(path);
  struct _stat64 st;
  if (_wstat64(wide.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG)
    return MakeError(ShownPath(path) + " is not a regular file");
  int fd = OpenForReading(wide);
  if (fd < 0) return PathError("open", path, errno);
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(handle) != FILE_TYPE_DISK || _fstat64(fd, &st) != 0 ||
      (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return MakeError(ShownPath(path) + " is not a regular file");
  }
  return ReadRegularAndClose(fd, path, static_cast<unsigned long long>(st.st_size), max_bytes, out);
}

bool IsDanglingSymlink(const std::string& path) {
  const std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return false;
  // Following the link fails only when its target is gone.
  HANDLE target =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    CloseHandle(target);
    return false;
  }
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

}  // namespace tq::sdk::configuration
