#pragma once

#include <sys/types.h>

#include <string>

#include "sdk/error.h"

namespace tq::sdk::configuration {

/// An error for a failed file-system call, in the form "op path: reason" with the
/// system's reason for `errno_value` in lower case.
Error PathError(const std::string& op, const std::string& path, int errno_value);

/// Creates `path` and any missing parents with the permission bits `mode` (less the
/// umask); an existing directory is no error.
MaybeError MakeDirAll(const std::string& path, mode_t mode);

/// Creates `path` and any missing parents, each with the bits `mode` less the umask, as
/// mkdir(2) gives them; existing levels are left as they are. 0 on success, else the
/// errno, with `failed` set to the level that could not be made; EEXIST when something
/// other than a directory has that name.
int CreateDirectories(const std::string& path, mode_t mode, std::string* failed);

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
