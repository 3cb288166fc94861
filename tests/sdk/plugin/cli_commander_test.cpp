#include "sdk/plugin/cli_commander.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/plugin/cli_commander_posix.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::plugin {
namespace {

namespace fs = std::filesystem;

// A temporary directory first on PATH, holding the small scripts a test runs.
class CliRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("tq-cli");
    path_ = std::make_unique<test::ScopedEnv>(
        "PATH", (dir_ + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str());
  }
  void TearDown() override {
    path_.reset();
    fs::remove_all(dir_);
  }

  void Script(const std::string& name, const std::string& body, bool executable = true) {
    std::string file = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement. A script still open for writing
    // could fail to start as a busy file.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    chmod(file.c_str(), executable ? 0755 : 0644);
  }

  std::string dir_;
  std::unique_ptr<test::ScopedEnv> path_;
};

TEST_F(CliRunner, ReadsBothStreamsAndTheExitStatus) {
  Script("tool", "echo out-$1; echo err-$2 >&2; exit 3\n");
  CliResult r = RunCliProgram("tool", {"a", "b"});
  EXPECT_TRUE(r.Started());
  EXPECT_EQ(r.out, "out-a\n");
  EXPECT_EQ(r.err, "err-b\n");
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.Failure(), "exit status 3");

  Script("fine", "exit 0\n");
  CliResult ok = RunCliProgram("fine", {});
  EXPECT_TRUE(ok.Succeeded());
  EXPECT_EQ(ok.Failure(), "");

  // $$ is the shell's own process id, so the direct child dies by the signal and has no exit
  // status of its own.
  Script("killed", "kill -9 $$\n");
  CliResult killed = RunCliProgram("killed", {});
  EXPECT_EQ(killed.signal, 9);
  EXPECT_EQ(killed.Failure(), "signal: Killed");
}

TEST_F(CliRunner, PassesEachArgumentAsItIsWithoutAShell) {
  Script("args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
  std::string marker = dir_ + "/touched";
  // A shell in between would run the touch command, split at the semicolon, drop the empty
  // argument and expand the star.
  CliResult r = RunCliProgram("args", {"$(touch " + marker + ")", "a b", "x;y", "", "*"});
  EXPECT_EQ(r.out, "[$(touch " + marker + ")][a b][x;y][][*]");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(CliRunner, GivesTheChildNoInputAndNoDescriptorOfOurs) {
  int leaked = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaked, 3);
  // cat ends at once if standard input is empty, but would wait on an inherited terminal.
  Script("fds", "cat; ls /proc/self/fd | sort -n | tr '\\n' ' '\n");
  CliResult r = RunCliProgram("fds", {});
  close(leaked);
  // 0, 1, 2 and the descriptor with which ls reads the directory.
  EXPECT_EQ(r.out, "0 1 2 3 ");
  EXPECT_EQ(r.exit_status, 0);
}

// What keeps descriptors from the child on C libraries without closefrom for posix_spawn.
TEST(CloseOnExec, MarksEveryDescriptorFromTheGivenOneAndNoLower) {
  int low = open("/dev/null", O_RDONLY);
  int high = open("/dev/null", O_RDONLY);
  ASSERT_GE(low, 3);
  ASSERT_GT(high, low);
  // Starting at high must leave low unmarked, which tells a correct lower bound from marking
  // everything.
  MarkDescriptorsCloseOnExec(high);
  EXPECT_EQ(fcntl(low, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(high, F_GETFD) & FD_CLOEXEC, 0);
  MarkDescriptorsCloseOnExec(3);
  EXPECT_NE(fcntl(low, F_GETFD) & FD_CLOEXEC, 0);
  close(low);
  close(high);
}

TEST_F(CliRunner, StartFailuresSayWhyInThePlatformsWords) {
  CliResult missing = RunCliProgram("tq-no-such-program", {});
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.start_error, "tq-no-such-program: No such file or directory");
  EXPECT_EQ(missing.Failure(), missing.start_error);

  // The file is found but has mode 0644, so the error must speak of permission and not of a
  // missing file.
  Script("plain", "exit 0\n", false);
  CliResult not_executable = RunCliProgram("plain", {});
  EXPECT_EQ(not_executable.start_error, "plain: Permission denied");
}

TEST_F(CliRunner, AChildWritingMegabytesToBothStreamsEndsWithTheOutputBounded) {
  // Both streams fill at the same time, far beyond what a pipe holds. A runner that read one to
  // its end before the other would leave the child blocked.
  Script("flood",
         "head -c 6000000 /dev/zero | tr '\\0' o &\n"
         "head -c 6000000 /dev/zero | tr '\\0' e >&2\n"
         "wait\necho done >&2\n");
  CliResult r = RunCliProgram("flood", {});
  // Status 0 shows that the runner went on draining the pipes after its buffers were full. The
  // closing word done lies beyond the limit and is dropped.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.out, std::string(kMaxCliOutput, 'o'));
  EXPECT_EQ(r.err, std::string(kMaxCliOutput, 'e'));

  CliResult small = RunCliProgram("flood", {}, 10);
  EXPECT_EQ(small.out, std::string(10, 'o'));
}

TEST_F(CliRunner, LeavesNoChildBehind) {
  Script("quick", "echo hi\n");
  for (int i = 0; i < 3; ++i) RunCliProgram("quick", {});
  RunCliProgram("tq-no-such-program", {});
  // With no child left, running or waiting to be reaped, waitpid fails with ECHILD; an unreaped
  // one would give its process id. The failed start above is covered too.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(CliRunner, TheDefaultCommanderIsTheRealRunner) {
  // The fixture's directory comes first on PATH, so this script is run even where a real cv is
  // installed.
  Script("cv", "echo \"$@\"\n");
  CliResult r = DefaultCliCommander().CliExec("cv", {"service", "show", "id-1"});
  EXPECT_EQ(r.out, "service show id-1\n");
}

}  // namespace
}  // namespace tq::sdk::plugin
