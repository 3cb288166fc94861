#include "sdk/configuration/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::configuration {
namespace {

using test::ReadFile;

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("tq-atomic");
    path_ = dir_ / "config.json";
  }
  void TearDown() override {
    // A hook left in place would make writes in later tests fail.
    SetWriteFileFaultForTesting(nullptr);
    fs::remove_all(dir_);
  }
  // Only the target file is left behind: no temporary files.
  size_t EntryCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(AtomicFileTest, WritesNewFileOwnerOnlyAndReplacesOldContent) {
  // The first text is longer than the second, so leftover bytes of the old content would show up
  // in the comparison below.
  ASSERT_FALSE(WriteFileAtomic(path_, "first, and longer", 0600));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_FALSE(WriteFileAtomic(path_, "second", 0600));
  EXPECT_EQ(ReadFile(path_), "second");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, KeepsPermissionBitsOfExistingFile) {
  ASSERT_FALSE(WriteFileAtomic(path_, "old", 0600));
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  // The mode argument counts only for a new file: 0600 is asked for here, but the 0640 set by
  // chmod stays.
  ASSERT_FALSE(WriteFileAtomic(path_, "new", 0600));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, FollowsSymbolicLink) {
  fs::path real = dir_ / "real.json";
  ASSERT_FALSE(WriteFileAtomic(real, "old", 0600));
  fs::create_symlink(real, path_);
  ASSERT_FALSE(WriteFileAtomic(path_, "new", 0600));
  // Renaming over the link itself would turn it into a plain file and leave real.json with the old
  // text, so the link must be resolved first.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadFile(real), "new");
}

TEST_F(AtomicFileTest, FailedStepLeavesOldFileIntactAndNoTemporary) {
  for (const char* step : {"write", "sync", "rename"}) {
    SCOPED_TRACE(step);
    // The hook of the previous round is still set, and the write that prepares the old content has
    // to succeed.
    SetWriteFileFaultForTesting(nullptr);
    ASSERT_FALSE(WriteFileAtomic(path_, "{\"IAMToken\": \"old\"}", 0600));
    SetWriteFileFaultForTesting([step](const std::string& s) -> MaybeError {
      if (s == step) return MakeError("no space left on device");
      return std::nullopt;
    });
    auto err = WriteFileAtomic(path_, "{\"IAMToken\": \"new\"}", 0600);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "no space left on device");
    EXPECT_EQ(ReadFile(path_), "{\"IAMToken\": \"old\"}");
    EXPECT_EQ(EntryCount(), 1u);
  }
}

// A process killed while the new content is being written leaves the old file whole.
TEST_F(AtomicFileTest, KilledDuringWriteLeavesOldFileWhole) {
  // A fork of this test, in its directory: a re-run of the test in a new process would make a
  // directory of its own that nobody removes.
  GTEST_FLAG_SET(death_test_style, "fast");
  ASSERT_FALSE(WriteFileAtomic(path_, "old content", 0600));
  EXPECT_EXIT(
      {
        SetWriteFileFaultForTesting([](const std::string& s) -> MaybeError {
          if (s == "sync") _exit(7);
          return std::nullopt;
        });
        (void)WriteFileAtomic(path_, std::string(1 << 20, 'x'), 0600);  // the process ends first
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadFile(path_), "old content");
}

TEST_F(AtomicFileTest, TargetThatIsADirectoryFailsWithoutLeftovers) {
  fs::create_directory(path_);
  auto err = WriteFileAtomic(path_, "x", 0600);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("is a directory"), std::string::npos) << err->message;
  // The one entry is the directory that stands at the target path.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, MissingDirectoryIsAnError) {
  // Missing parent directories are not created; the caller has to make them.
  auto err = WriteFileAtomic(dir_ / "absent" / "config.json", "x", 0600);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("no such file or directory"), std::string::npos) << err->message;
}

}  // namespace
}  // namespace tq::sdk::configuration
