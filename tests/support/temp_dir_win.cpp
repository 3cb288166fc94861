/*
 * Tries up to 100 random names and returns the first directory it creates itself, as UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "sdk/configuration/file_util.h"
#include "tests/support/temp_dir.h"

namespace tq::test {

// Windows has no mkdtemp: a random suffix, taken only when the directory did not exist yet.
std::string MakeTempDir(const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // The array holds 36 characters and a terminating NUL, so sizeof is 37 and the last valid index
  // is 35.
  std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    std::error_code ec;
    // create_directory returns false both for an existing directory and for an error; either way
    // another suffix is tried.
    if (std::filesystem::create_directory(base / name, ec))
      return sdk::configuration::Utf8String(base / name);
  }
  ADD_FAILURE() << "cannot create a directory " << prefix << "-XXXXXX in "
                << sdk::configuration::Utf8String(base);
  return sdk::configuration::Utf8String(base / (prefix + "-XXXXXX"));
}

}  // namespace tq::test
