/*
 * Starts short-lived programs, most of them shell scripts, through RunProcess and checks what
 * comes back in ProcessResult. Simple cases pass a program and its arguments; those that need
 * input, environment changes, a time limit or a directory fill in a ProcessSpec. The tests share
 * no fixture, but the variables set with setenv stay in the test process afterwards.
 */
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tq::test {
namespace {

TEST(RunProcess, CapturesBothStreamsAndTheExitStatus) {
  ProcessResult r = RunProcess("/bin/sh", {"-c", "printf out; printf err >&2; exit 7"});
  EXPECT_EQ(r.start_error, "");
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.exit_status, 7);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timed_out);
}

TEST(RunProcess, PassesArgumentsUnchangedAndFindsProgramsOnThePath) {
  // The "sh" after the script becomes $0, so "$@" begins at "two words". The brackets make the
  // empty argument visible, and a literal $HOME shows that no extra shell expanded it.
  ProcessResult r = RunProcess("sh", {"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh",
                                      "two words", "", "$HOME"});
  EXPECT_EQ(r.out, "[two words][][$HOME]");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(RunProcess, SetsAndRemovesEnvironmentVariables) {
  setenv("TQ_PROCESS_TEST_INHERITED", "inherited", 1);
  setenv("TQ_PROCESS_TEST_REMOVED", "present", 1);
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c",
               "printf '%s|%s|%s' \"$TQ_PROCESS_TEST_INHERITED\" "
               "\"${TQ_PROCESS_TEST_REMOVED-unset}\" \"$TQ_PROCESS_TEST_EXTRA\""};
  spec.env = {{"TQ_PROCESS_TEST_EXTRA", "a b=c"}};
  spec.unset_env = {"TQ_PROCESS_TEST_REMOVED"};
  EXPECT_EQ(RunProcess(spec).out, "inherited|unset|a b=c");
}

TEST(RunProcess, LargeInputAndOutputDoNotDeadlock) {
  // cat echoes its input while it is still being fed: more than any pipe buffer holds
  // in each direction at once, plus a large error stream.
  std::string input(3 << 20, 'x');
  // Newlines at offsets 0, 1000, 2000 and so on make the echo comparison cover line breaks too.
  for (size_t i = 0; i < input.size(); i += 1000) input[i] = '\n';
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "head -c 1000000 /dev/zero >&2; cat"};
  spec.stdin_text = input;
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, input);
  EXPECT_EQ(r.err.size(), 1000000u);
}

TEST(RunProcess, ChildThatIgnoresItsInputStillFinishes) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  // The shell closes its standard input unread, so writing the 1 MiB meets a closed pipe, which
  // must not count as a failure.
  spec.args = {"-c", "exec 0<&-; printf done"};
  spec.stdin_text = std::string(1 << 20, 'y');
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.out, "done");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(RunProcess, ReportsSignalsTimeoutsAndStartFailures) {
  ProcessResult killed = RunProcess("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(killed.exit_status, -1);
  EXPECT_EQ(killed.signal, SIGTERM);

  ProcessSpec slow;
  slow.program = "/bin/sh";
  // With exec, sleep takes the place of the shell, so the kill after one second hits it directly.
  slow.args = {"-c", "exec sleep 30"};
  slow.timeout_seconds = 1;
  ProcessResult timed_out = RunProcess(slow);
  EXPECT_TRUE(timed_out.timed_out);
  EXPECT_EQ(timed_out.signal, SIGKILL);

  ProcessResult missing = RunProcess("/nonexistent/program", {});
  EXPECT_NE(missing.start_error.find("cannot run /nonexistent/program"), std::string::npos)
      << missing.start_error;
  EXPECT_EQ(missing.exit_status, -1);
}

TEST(RunProcess, RunsInTheGivenWorkingDirectory) {
  // pwd -P prints a path without symbolic links, so the expected one is resolved first.
  const std::filesystem::path dir =
      std::filesystem::canonical(std::filesystem::temp_directory_path());
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "pwd -P"};
  spec.working_dir = dir.string();
  EXPECT_EQ(RunProcess(spec).out, dir.string() + "\n");
}

}  // namespace
}  // namespace tq::test
