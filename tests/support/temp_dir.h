#pragma once

#include <string>

namespace tq::test {

/// Creates a new empty directory "<system temp>/<prefix>-<process ID>-XXXXXX" (six random
/// letters) and returns its path; the caller removes it. Fails the test when it cannot.
/// `prefix` is UTF-8.
std::string MakeTempDir(const std::string& prefix);

/// A directory made by `MakeTempDir`, removed with everything in it at the end of the scope.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix) : path_(MakeTempDir(prefix)) {}
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tq::test
