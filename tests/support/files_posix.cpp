#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/files.h"

namespace tq::test {

bool PosixFiles() {
  return true;
}

int MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0600);
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  // The mask drops the file type bits: a regular file's 0100644 becomes 0644.
  return st.st_mode & 07777;
}

void Age(const std::string& path, int seconds) {
  struct timeval times[2];
  ::gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= seconds;
  // Access and modification times are both set to the same moment.
  times[1] = times[0];
  ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

std::vector<std::string> Shells() {
  std::vector<std::string> shells = {"bash", "dash"};
  if (!FindOnPath("zsh").empty()) shells.push_back("zsh");
  return shells;
}

}  // namespace tq::test
