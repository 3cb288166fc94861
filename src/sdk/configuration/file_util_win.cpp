#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "sdk/configuration/file_util.h"
#include "sdk/wide_text.h"

namespace tq::sdk::configuration {

// Binary: the C runtime would otherwise turn CR LF into LF as it reads.
MaybeError ReadFile(const std::string& path, std::string* out) {
  int fd = _wopen(Widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return PathError("open", path, errno);
  return ReadAndClose(fd, path, 0, "", out);
}

MaybeError ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out) {
  if (IsDanglingSymlink(path))
    return MakeError(path + " is a symbolic link to a file that does not exist");
  // Opening a device (CON, NUL, a pipe) can act on it or wait, so anything else is refused
  // unopened; the check after opening catches a file swapped in between.
  const std::wstring wide = Widen(path);
  struct _stat64 st;
  if (_wstat64(wide.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG)
    return MakeError(path + " is not a regular file");
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return PathError("open", path, errno);
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(handle) != FILE_TYPE_DISK || _fstat64(fd, &st) != 0 ||
      (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return MakeError(path + " is not a regular file");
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
