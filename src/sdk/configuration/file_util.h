#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "sdk/error.h"

namespace tq::sdk::configuration {

/// An error for a failed file-system call, in the form "op path: reason" with the
/// system's reason for `errno_value` in lower case.
Error PathError(const std::string& op, const std::string& path, int errno_value);

/// `path` as messages show it: on Windows, where paths are joined from parts written with
/// either separator, every "/" becomes a backslash; elsewhere it is unchanged.
std::string ShownPath(const std::string& path);

/// `path`, UTF-8 text, as a file-system path: built from a plain string it would be read in
/// the legacy code page on Windows. Text that is not UTF-8 gives an empty path there.
std::filesystem::path Utf8Path(const std::string& path);

/// `path` as UTF-8 text ("" when it cannot be converted).
std::string Utf8String(const std::filesystem::path& path);

/// Creates `path` and any missing parents with the permission bits `mode` (less the
/// umask); an existing directory is no error.
MaybeError MakeDirAll(const std::string& path, mode_t mode);

/// Creates `path` and any missing parents, each with the bits `mode` less the umask, as
/// mkdir(2) gives them from the start; existing levels are left as they are. 0 on success, else the
/// errno, with `failed` set to the level that could not be made; EEXIST when something
/// other than a directory has that name.
int CreateDirectories(const std::string& path, mode_t mode, std::string* failed);

/// Makes the one directory `path` with the bits `mode` less the umask (Windows: the
/// folder's access rules); 0 or the errno.
int MakeDirectory(const std::string& path, mode_t mode);

/// Reads the open descriptor `fd` of `path` to its end into `out` and closes it; a
/// `max_bytes` other than 0 fails with `too_large` once the data would pass it (a file may
/// grow while it is read).
MaybeError ReadAndClose(int fd, const std::string& path, size_t max_bytes,
                        const std::string& too_large, std::string* out);

/// `ReadAndClose` for the regular file `path` of `size` bytes open as `fd`: one larger than
/// `max_bytes` is refused unread.
MaybeError ReadRegularAndClose(int fd, const std::string& path, unsigned long long size,
                               size_t max_bytes, std::string* out);

/// Reads the whole file at `path` into `out`.
MaybeError ReadFile(const std::string& path, std::string* out);

/// Reads the whole file at `path` into `out` when it is a regular file (a symbolic link
/// to one counts) of at most `max_bytes`; anything else (a FIFO, a device, a directory, a
/// dangling link, a larger file) is refused with an error naming the file, without
/// waiting on it or reading past the limit.
MaybeError ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out);

/// Whether `path` is a symbolic link whose target does not exist.
bool IsDanglingSymlink(const std::string& path);

}  // namespace tq::sdk::configuration
