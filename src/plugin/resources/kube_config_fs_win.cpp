#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "plugin/resources/kube_config_fs.h"
#include "sdk/configuration/file_util.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/random_bytes.h"
#include "sdk/wide_text.h"

namespace tq::plugin::resources {
namespace {

Error WindowsError(const char* op, const std::string& path, DWORD code) {
  return MakeError(
      Sprintf("%s %s: %s", {op, sdk::configuration::ShownPath(path), sdk::SystemErrorText(code)}));
}

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  // `sizeof` counts the terminating NUL, 63 in all, so subtracting 1 keeps the draw within the 62
  // real characters.
  for (int i = 0; i < 6; ++i) suffix += kLetters[sdk::RandomBelow(sizeof kLetters - 1)];
  return suffix;
}

// A path whose attributes cannot be read, such as a missing one, counts as no link, which lets
// OpenPrivateFile go on to create it.
bool IsLink(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Joins the two halves into one count of 100 ns steps: high 1 and low 5 give 4294967301.
uint64_t Ticks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

MaybeError CreateUniqueFile(const std::string& dir, const std::string& prefix,
                            const std::string& suffix, std::string* path) {
  for (int attempt = 0;; ++attempt) {
    std::string name = dir + "/" + prefix + RandomSuffix() + suffix;
    // CREATE_NEW tests for the name and creates the file in one step, so two processes cannot both
    // get the same name.
    HANDLE file = CreateFileW(sdk::Widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      *path = name;
      return std::nullopt;
    }
    DWORD e = GetLastError();
    // Only a name collision is worth a new suffix; another error returns at once, and so does the
    // 101st collision.
    if (e != ERROR_FILE_EXISTS || attempt == 100) return WindowsError("open", name, e);
  }
}

MaybeError CreateUniqueDirectory(const std::string& dir, const std::string& prefix,
                                 std::string* path) {
  for (int attempt = 0;; ++attempt) {
    std::string name = dir + "/" + prefix + RandomSuffix();
    if (CreateDirectoryW(sdk::Widen(name).c_str(), nullptr)) {
      *path = name;
      return std::nullopt;
    }
    DWORD e = GetLastError();
    // CreateDirectoryW reports a taken name as ERROR_ALREADY_EXISTS, not as the ERROR_FILE_EXISTS
    // that CREATE_NEW gives.
    if (e != ERROR_ALREADY_EXISTS || attempt == 100) return WindowsError("mkdir", name, e);
  }
}

int ExchangePaths(const std::string&, const std::string&) {
  return ENOSYS;  // no such step: the old configuration is briefly away instead
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(sdk::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows profiles are the user's own: what lies in the plug-in directory is theirs.
void RemoveStaleLeftovers(
    const std::string& dir,
    const std::function<bool(const std::string& name, bool directory)>& ours) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(sdk::Widen(dir + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  constexpr uint64_t kMinute = 60ull * 10'000'000;  // in 100 ns
  do {
    const std::string name = sdk::Narrow(found.cFileName);
    // `continue` in a do-while jumps to the FindNextFileW condition, so a skipped entry still
    // advances the search.
    if (name == "." || name == "..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // An entry exactly 600,000,000 ticks old is still kept; `ours` is asked only about older ones.
    if (Ticks(now) - Ticks(found.ftLastWriteTime) <= kMinute || !ours(name, directory)) continue;
    std::error_code ec;
    // A failed removal is dropped with `ec`, and the scan goes on to the next entry.
    std::filesystem::remove_all(std::filesystem::path(sdk::Widen(dir + "/" + name)), ec);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int OpenPrivateFile(const std::string& path, mode_t) {
  const std::wstring wide = sdk::Widen(path);
  if (IsLink(wide)) {
    errno = ELOOP;
    return -1;
  }
  // The mode argument is unused. Binary mode keeps "\n" from becoming "\r\n", and _O_NOINHERIT
  // keeps the descriptor out of child processes.
  return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int CreateExclusiveFile(const std::string& path) {
  HANDLE file = CreateFileW(sdk::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return 0;
  }
  DWORD e = GetLastError();
  if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return EEXIST;
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return ENOENT;
  if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) return EACCES;
  return EIO;
}

// A directory is never replaced: MoveFileExW refuses, as rename(2) refuses a full one.
int RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(sdk::Widen(from).c_str(), sdk::Widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return ENOENT;
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return EEXIST;
  if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) return EACCES;
  return EIO;
}

}  // namespace tq::plugin::resources
