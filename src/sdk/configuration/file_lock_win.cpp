#include <windows.h>

#include <thread>

#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/file_util.h"
#include "sdk/wide_text.h"

namespace tq::sdk::configuration {

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing unlocks
}

MaybeError FileLock::Lock(const std::string& path, std::chrono::milliseconds wait) {
  // Sharing everything: the lock is the byte range, not the open, and the guarded file
  // beside it is replaced while the lock file is open.
  HANDLE file =
      CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return MakeError("open " + ShownPath(path) + ": " + SystemErrorText(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(file);
    return MakeError("open " + ShownPath(path) + ": is a symbolic link");
  }
  // Polling rather than blocking, so that a stopped holder cannot hang every command.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
      break;
    const DWORD e = GetLastError();
    if (e != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      if (e == ERROR_LOCK_VIOLATION)
        return MakeError("timed out waiting for the lock " + ShownPath(path));
      return MakeError("lock " + ShownPath(path) + ": " + SystemErrorText(e));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<intptr_t>(file);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
