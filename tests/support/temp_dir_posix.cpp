/*
 * Lets mkdtemp fill in the X's in place, so `pattern` becomes the created path; a failure is
 * recorded without ending the test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tq::test {

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create " << pattern;
  return pattern;
}

}  // namespace tq::test
