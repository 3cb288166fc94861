#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/file_util.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::configuration {
namespace {

// A directory whose name is not in any legacy code page, so that every narrow call on the
// way would lose it.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("tq-files-\xc3\xbc\xe6\x97\xa5"); }
  void TearDown() override { std::filesystem::remove_all(Utf8Path(dir_)); }
  std::string dir_;
};

TEST_F(WindowsFiles, AtomicWriteReplacesByteForByteUnderAUnicodeName) {
  const std::string file = dir_ + "/config.json";
  // A text-mode write would turn a lone \n into \r\n, and the shorter second text would expose a
  // tail left over from the first.
  for (const std::string text : {"first\r\nline\n", "second"}) {
    ASSERT_FALSE(WriteFileAtomic(file, text, 0600).has_value());
    std::string back;
    ASSERT_FALSE(ReadRegularFile(file, 1024, &back).has_value());
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Utf8Path(dir_)),
                          std::filesystem::directory_iterator()),
            1);  // no temporary left
}

TEST_F(WindowsFiles, FailedRenameLeavesOldFileAndNoTemporary) {
  const std::string file = dir_ + "/config.json";
  ASSERT_FALSE(WriteFileAtomic(file, "old", 0600).has_value());
  SetWriteFileFaultForTesting([](const std::string& step) -> MaybeError {
    if (step == "rename") return MakeError("injected");
    return std::nullopt;
  });
  auto err = WriteFileAtomic(file, "new", 0600);
  // Cleared before the next ASSERT, which returns from the test on failure and would leave the
  // fault installed.
  SetWriteFileFaultForTesting(nullptr);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message, "injected");
  std::string back;
  ASSERT_FALSE(ReadFile(file, &back).has_value());
  EXPECT_EQ(back, "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Utf8Path(dir_)),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(WindowsFiles, DevicesAndDirectoriesAreRefused) {
  std::string out;
  auto device = ReadRegularFile("NUL", 1024, &out);
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->message, "NUL is not a regular file");
  auto directory = ReadRegularFile(dir_, 1024, &out);
  ASSERT_TRUE(directory.has_value());
  EXPECT_EQ(directory->message, ShownPath(dir_) + " is not a regular file");
  EXPECT_TRUE(WriteFileAtomic(dir_, "x", 0600).has_value());
}

// Paths are joined with "/" from parts with "\\"; a message shows one kind of separator.
TEST_F(WindowsFiles, MessagesNameFilesWithBackslashesOnly) {
  EXPECT_EQ(ShownPath("C:\\Users\\jo/.corvel/config.json"), "C:\\Users\\jo\\.corvel\\config.json");
  ASSERT_FALSE(WriteFileAtomic(dir_ + "/file", "x", 0600).has_value());
  std::string out;
  for (const MaybeError& err :
       {ReadRegularFile(dir_ + "/missing/config.json", 1024, &out),
        ReadRegularFile(dir_, 1024, &out), MakeDirAll(dir_ + "/file/x", 0700)}) {
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message.find('/'), std::string::npos) << err->message;
    EXPECT_NE(err->message.find("\\tq-files-"), std::string::npos) << err->message;
  }
}

TEST_F(WindowsFiles, SecondLockWaitsUntilTheFirstIsGone) {
  const std::string lock = dir_ + "/config.lock";
  auto held = std::make_unique<FileLock>();
  ASSERT_FALSE(held->Lock(lock).has_value());
  FileLock second;
  auto err = second.Lock(lock, std::chrono::milliseconds(50));
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message, "timed out waiting for the lock " + ShownPath(lock));
  held.reset();
  EXPECT_FALSE(second.Lock(lock, std::chrono::milliseconds(50)).has_value());
}

}  // namespace
}  // namespace tq::sdk::configuration
