#include <gtest/gtest.h>
#include <process.h>

#include <filesystem>
#include <random>
#include <string>

#include "sdk/configuration/file_util.h"
#include "tests/support/temp_dir.h"

namespace tq::test {

// Windows has no mkdtemp: a random suffix, taken only when the directory did not exist yet.
std::string MakeTempDir(const std::string& prefix) {
  using sdk::configuration::Utf8Path;
  using sdk::configuration::Utf8String;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::string stem = prefix + "-" + std::to_string(_getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    std::error_code ec;
    if (std::filesystem::create_directory(base / Utf8Path(name), ec))
      return Utf8String(base / Utf8Path(name));
  }
  ADD_FAILURE() << "cannot create a directory " << stem << "XXXXXX in " << Utf8String(base);
  return Utf8String(base / Utf8Path(stem + "XXXXXX"));
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(sdk::configuration::Utf8Path(path_), ignored);
}

}  // namespace tq::test
