#include "sdk/trace/stream_logger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::trace {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  return test::ReadFile(path.string());
}

class TraceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("tq-trace"); }
  void TearDown() override { fs::remove_all(dir_); }

  /// Runs `body` with standard error sent to a file and returns what was written there.
  template <typename F>
  std::string CaptureStderr(F body) {
    fs::path path = dir_ / "stderr.txt";
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This copy keeps the real standard error open, since dup2 closes what descriptor 2 referred
    // to before pointing it at the file.
    int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return ReadFile(path);
  }

  fs::path dir_;
};

TEST(SprintTest, SpacingRules) {
  EXPECT_EQ(SprintValues({"a", "b"}), "ab");
  // Print puts a space only between two neighbours that are both not strings: 1 and 2 are
  // separated, while "b" touches the values on both sides. Println separates all values.
  EXPECT_EQ(SprintValues({"a", 1, 2, "b", true}), "a1 2btrue");
  EXPECT_EQ(SprintValues({1, 2.5, false}), "1 2.5 false");
  EXPECT_EQ(SprintValues({}), "");
  EXPECT_EQ(SprintlnValues({"a", "b", 1}), "a b 1\n");
  EXPECT_EQ(SprintlnValues({}), "\n");
}

TEST_F(TraceFileTest, EachMessageEndsWithExactlyOneAddedLineBreak) {
  fs::path path = dir_ / "trace.log";
  auto logger = NewFileLogger(path.string());
  logger->Print({"no break"});
  // Print leaves a message that already ends in a line break alone, while Println below adds its
  // own to "ends\n", giving an empty line. An empty Printf still makes one line.
  logger->Print({"own break\n"});
  logger->Printf("%s=%d", {"n", 3});
  logger->Printf("");
  logger->Println({"err", "x", 42});
  logger->Println({"ends\n"});
  ASSERT_FALSE(logger->Close());
  logger->Print({"after close is discarded"});
  EXPECT_EQ(ReadFile(path), "no break\nown break\nn=3\n\nerr x 42\nends\n\n");
}

TEST_F(TraceFileTest, NewFilesAreOwnerOnlyAndAppendedAcrossRuns) {
  fs::path path = dir_ / "Trace.LOG";
  mode_t old_mask = ::umask(0);
  auto first = NewLogger(path.string());
  ::umask(old_mask);
  first->Println({"first run"});
  ASSERT_FALSE(dynamic_cast<PrinterCloser&>(*first).Close());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << "the path keeps its letters";
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto second = NewLogger(path.string());
  second->Println({"second run"});
  ASSERT_FALSE(dynamic_cast<PrinterCloser&>(*second).Close());
  EXPECT_EQ(ReadFile(path), "first run\nsecond run\n");
}

TEST_F(TraceFileTest, SettingsChooseTheTarget) {
  for (const char* off : {"", "false", "False", "FALSE"}) {
    auto logger = NewLogger(off);
    EXPECT_NE(dynamic_cast<NullLogger*>(logger.get()), nullptr) << off;
  }
  std::string out = CaptureStderr([] {
    // The loggers run one after another on the same descriptor, so the later messages arrive only
    // if the earlier Close left it open.
    for (const char* on : {"true", "TRUE", "True"}) {
      auto logger = NewLogger(on);
      ASSERT_NE(dynamic_cast<StreamLogger*>(logger.get()), nullptr) << on;
      logger->Print({on});
      // Closing a logger on standard error leaves standard error open.
      EXPECT_FALSE(dynamic_cast<PrinterCloser&>(*logger).Close());
    }
  });
  EXPECT_EQ(out, "true\nTRUE\nTrue\n");
  EXPECT_FALSE(fs::exists(fs::path("true"))) << "no file named after the setting";
}

TEST_F(TraceFileTest, AnUnopenableFileFallsBackToStandardError) {
  // The parent directory does not exist, so opening fails. The logger must not create it, as the
  // last check confirms.
  std::string path = (dir_ / "missing" / "trace.log").string();
  std::string out = CaptureStderr([&] {
    auto logger = NewLogger(path);
    logger->Println({"still traced"});
  });
  EXPECT_EQ(out, "An error occurred when creating log file '" + path + "':\nopen " + path +
                     ": no such file or directory\n\nstill traced\n");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(TraceFileTest, ProcessWideLoggerStartsDiscardingAndClosesItsFile) {
  // This relies on the initial state of the process, so any test here that sets the logger has to
  // reset it, as the end of this one does.
  EXPECT_NE(dynamic_cast<NullLogger*>(&Logger()), nullptr);
  Log({"discarded"});
  EXPECT_FALSE(CloseLogger());

  fs::path path = dir_ / "trace.log";
  SetLogger(NewLogger(path.string()));
  Log({"a", 1});
  Logf("%s-%s", {"b", "c"});
  EXPECT_FALSE(CloseLogger());
  // The closed logger is still installed at this point and drops the message without failing.
  Log({"after close"});
  SetLogger(nullptr);
  EXPECT_NE(dynamic_cast<NullLogger*>(&Logger()), nullptr);
  EXPECT_EQ(ReadFile(path), "a 1\nb-c\n");
}

}  // namespace
}  // namespace tq::sdk::trace
