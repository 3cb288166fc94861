#include "sdk/configuration/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tq::sdk::configuration {
namespace {

namespace fs = std::filesystem;

mode_t Bits(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 01000;  // missing
  return st.st_mode & 0777;
}

// Every missing level gets the bits mkdir(2) would give it, `mode` less the umask; an
// existing level is left as it is; a name taken by a file is the level that fails.
TEST(CreateDirectories, MakesLevelsAsMkdirWouldAndNamesTheOneThatFails) {
  std::string root = test::MakeTempDir("tq-create-dirs");
  std::ofstream(root + "/file") << "x";
  fs::create_directory(root + "/kept");
  fs::permissions(root + "/kept", fs::perms(0751));

  struct Case {
    mode_t umask;
    mode_t mode;
    const char* path;
    int error;
    const char* failed;
    std::vector<const char*> made;  // levels that must have `bits` afterwards
    mode_t bits;
  } cases[] = {
      {022, 0700, "a/b/c", 0, "", {"a", "a/b", "a/b/c"}, 0700},
      {022, 0755, "d/e/", 0, "", {"d", "d/e"}, 0755},
      {077, 0755, "f/g", 0, "", {"f", "f/g"}, 0700},
      {027, 0775, "kept/h", 0, "", {"kept/h"}, 0750},
      {022, 0700, "kept", 0, "", {"kept"}, 0751},
      {022, 0700, "file", EEXIST, "file", {}, 0},
      {022, 0700, "file/x/y", EEXIST, "file", {}, 0},
  };
  mode_t saved = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ::umask(c.umask);
    std::string failed = "unset";
    int e = CreateDirectories(root + "/" + c.path, c.mode, &failed);
    EXPECT_EQ(e, c.error);
    if (c.error != 0) {
      EXPECT_EQ(failed, root + "/" + c.failed);
    }
    for (const char* level : c.made) EXPECT_EQ(Bits(root + "/" + level), c.bits) << level;
  }
  ::umask(saved);
  EXPECT_FALSE(fs::exists(root + "/file/x"));

  std::string failed;
  EXPECT_EQ(CreateDirectories("", 0700, &failed), ENOENT);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tq::sdk::configuration
