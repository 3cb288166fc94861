/*
 * Implements the same file helpers for Windows, where FIFOs are reported as impossible and times
 * are changed through a file handle.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "sdk/configuration/file_util.h"
#include "tests/support/files.h"

namespace tq::test {

bool PosixFiles() {
  return false;
}

int MakeFifo(const std::string&) {
  return -1;
}

unsigned Mode(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(sdk::configuration::Utf8Path(path), ec);
  if (ec || !std::filesystem::exists(status)) return 0;
  return static_cast<unsigned>(status.permissions()) & 07777;
}

// Through the handle, since the C runtime cannot set the time of a directory.
void Age(const std::string& path, int seconds) {
  // Backup semantics are required to open a directory, and the reparse point flag opens a link
  // itself instead of its target.
  HANDLE file =
      CreateFileW(sdk::configuration::Utf8Path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves are joined so that the subtraction can borrow across them.
  ULARGE_INTEGER time;
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  // For 60 seconds this takes off 600,000,000 steps.
  time.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000;  // 100 ns steps
  FILETIME then{time.LowPart, time.HighPart};
  BOOL set = SetFileTime(file, nullptr, &then, &then);
  // Closed before the assertion, because a failing ASSERT returns from the function at once and
  // would leak the handle.
  CloseHandle(file);
  ASSERT_TRUE(set) << path;
}

}  // namespace tq::test
