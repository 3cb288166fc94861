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

/// Reads the whole file at `path` into `out`.
MaybeError ReadFile(const std::string& path, std::string* out);

}  // namespace tq::sdk::configuration
