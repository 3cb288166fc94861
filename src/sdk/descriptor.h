// File descriptors as the portable code uses them: the standard streams' numbers, reads,
// whole writes, closing, and removing a file by name.
#pragma once

#include <cstddef>
#include <string>

namespace tq::sdk {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardError = 2;

/// Writes all `size` bytes of `data` to `fd`, again after an interrupted write: 0, or the
/// `errno` value of the write that failed (EIO for one that wrote nothing).
int WriteAll(int fd, const char* data, std::size_t size);

/// One write of at most `size` bytes: how many were written, or -1 with `errno` set.
long WriteSome(int fd, const char* data, std::size_t size);

/// One read of at most `size` bytes: how many were read (0 at the end), or -1 with `errno`
/// set.
long ReadSome(int fd, char* data, std::size_t size);

/// Closes `fd`: 0 or the `errno` value.
int CloseDescriptor(int fd);

/// Removes the file `path`: 0 or the `errno` value.
int RemoveFile(const std::string& path);

}  // namespace tq::sdk
