// Small file helpers the tests share.
#pragma once

#include <string>
#include <vector>

namespace tq::test {

/// The whole content of `path`, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// Writes `text` to `path` byte for byte, making its missing directories first; a path that
/// cannot be written is left as it is (the test's own checks then show it).
void WriteFile(const std::string& path, const std::string& text);

/// Every path below `dir`, relative with "/" between names, and sorted; empty when it does
/// not exist.
std::vector<std::string> Tree(const std::string& dir);

/// True where files have POSIX permission bits and kinds such as FIFOs; false on Windows,
/// whose files take their folder's access rules. A test checks `Mode` only where it is true.
bool PosixFiles();

/// mkfifo with mode 0600: 0 when it made the FIFO; -1 where it cannot, always on Windows.
int MakeFifo(const std::string& path);

/// The permission bits (with set-id and sticky bits) of `path` itself, not of a link's
/// target; 0 when it does not exist.
unsigned Mode(const std::string& path);

/// Makes `path` (not a link's target) look last changed `seconds` ago; fails the test when
/// it cannot.
void Age(const std::string& path, int seconds);

/// Only on POSIX systems: the path of the executable `name` found on PATH, or "".
std::string FindOnPath(const std::string& name);

/// Only on POSIX systems: the shells that evaluate an export line: bash and dash always, zsh where
/// it is installed.
std::vector<std::string> Shells();

}  // namespace tq::test
