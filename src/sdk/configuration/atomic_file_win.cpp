#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"
#include "sdk/random_bytes.h"
#include "sdk/wide_text.h"

namespace tq::sdk::configuration {
namespace {

Error SystemPathError(const std::string& op, const std::string& path, DWORD code) {
  return MakeError(op + " " + ShownPath(path) + ": " + SystemErrorText(code));
}

// The file a symbolic link finally names, so that the link itself survives the replace.
std::string ResolveLinkTarget(const std::string& path) {
  const std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return path;
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  if (length >= final_path.size()) {
    final_path.resize(length);
    length = GetFinalPathNameByHandleW(file, final_path.data(),
                                       static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(file);
  if (length == 0 || length >= final_path.size()) return path;
  final_path.resize(length);
  // "\\?\C:\dir\file": the prefix only lifts the length limit.
  if (final_path.rfind(L"\\\\?\\", 0) == 0 && final_path.size() > 6 && final_path[5] == L':')
    final_path.erase(0, 4);
  return Narrow(final_path);
}

// Temporary files of ours that an interrupted write left behind; a minute is far longer
// than any write takes, so a younger one may belong to a process still writing.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".tmp-";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Widen(dir + "/" + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr unsigned long long kMinute = 60ull * 10'000'000;  // in 100 ns
  do {
    const std::string name = Narrow(found.cFileName);
    if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    if (ticks(now_time) - ticks(found.ftLastWriteTime) > kMinute)
      DeleteFileW(Widen(dir + "/" + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A new temporary file beside the target, opened for writing; its name goes to `*tmp`.
HANDLE CreateTemporary(const std::string& dir, const std::string& base, std::string* tmp) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[sdk::RandomBelow(sizeof kLetters - 1)];
    *tmp = dir + "/." + base + ".tmp-" + suffix;
    HANDLE file = CreateFileW(Widen(*tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Moves `from` over `to`. A reader that has `to` open without sharing its deletion (a virus
// scanner, an editor; under Wine any reader at all, another command's included) makes the
// move fail while it reads: a short wait outlasts it.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD e = GetLastError();
    if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) ||
        std::chrono::steady_clock::now() >= deadline) {
      SetLastError(e);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// Windows has no permission bits to give: the new file takes the folder's access rules,
// which for the user's profile admit only the user.
MaybeError WriteFileAtomic(const std::string& path, std::string_view data, mode_t) {
  // Replacing a dangling link with a file would lose the link the user made.
  if (IsDanglingSymlink(path))
    return MakeError(ShownPath(path) + " is a symbolic link to a file that does not exist");
  const std::string target = ResolveLinkTarget(path);
  size_t slash = target.find_last_of("/\\");
  // "C:" alone would name the drive's current directory, not its root.
  const bool root = slash == 0 || (slash == 2 && target[1] == ':');
  const std::string dir = slash == std::string::npos ? "."
                          : root                     ? target.substr(0, slash + 1)
                                                     : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  DWORD attributes = GetFileAttributesW(Widen(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return PathError("open", target, EISDIR);
  RemoveStaleTemporaries(dir, base);

  std::string tmp;
  HANDLE file = CreateTemporary(dir, base, &tmp);
  if (file == INVALID_HANDLE_VALUE) return SystemPathError("open", tmp, GetLastError());

  auto fail = [&](Error err) -> MaybeError {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(Widen(tmp).c_str());
    return err;
  };

  if (auto err = InjectedWriteFault("write")) return fail(*err);
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    if (!WriteFile(file, data.data(), chunk, &written, nullptr))
      return fail(SystemPathError("write", tmp, GetLastError()));
    data.remove_prefix(written);
  }
  if (auto err = InjectedWriteFault("sync")) return fail(*err);
  if (!FlushFileBuffers(file)) return fail(SystemPathError("sync", tmp, GetLastError()));
  HANDLE closing = file;
  file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(closing)) return fail(SystemPathError("close", tmp, GetLastError()));
  if (auto err = InjectedWriteFault("rename")) return fail(*err);
  if (!MoveOver(Widen(tmp), Widen(target)))
    return fail(SystemPathError("rename", target, GetLastError()));
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
