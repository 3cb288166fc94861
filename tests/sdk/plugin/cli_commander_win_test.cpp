/*
 * Runs real child processes through RunCliProgram and checks the CliResult it hands back: the two
 * output streams, the exit status, the cap on kept output and the error for a program that cannot
 * start.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/plugin/cli_commander.h"

namespace tq::sdk::plugin {
namespace {

// cmd.exe is on every system's PATH; it stands in for the host CLI.
TEST(WindowsCliRunner, ReadsBothStreamsAndTheExitCode) {
  CliResult result = RunCliProgram("cmd", {"/d", "/c", "echo out& echo err 1>&2& exit 3"});
  ASSERT_TRUE(result.Started()) << result.start_error;
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, "out\r\n");
  // The blank in "err " is the one before 1>&2, which cmd's echo prints.
  EXPECT_EQ(result.err, "err \r\n");
  EXPECT_EQ(result.Failure(), "exit status 3");
}

TEST(WindowsCliRunner, KeepsOnlyTheLimitOfALongOutput) {
  CliResult result =
      RunCliProgram("cmd", {"/d", "/c", "for /l %i in (1,1,2000) do @echo 0123456789"}, 1000);
  ASSERT_TRUE(result.Started()) << result.start_error;
  // 2000 lines of 12 bytes make 24000, far past the limit of 1000, yet the child still ends with
  // success.
  EXPECT_EQ(result.out.size(), 1000u);
  EXPECT_TRUE(result.truncated);
  EXPECT_TRUE(result.Succeeded());
}

TEST(WindowsCliRunner, AProgramNotOnThePathIsAStartError) {
  CliResult result = RunCliProgram("tq-no-such-program", {});
  EXPECT_FALSE(result.Started());
  EXPECT_EQ(result.start_error.rfind("tq-no-such-program: ", 0), 0u) << result.start_error;
  EXPECT_EQ(result.Failure(), result.start_error);
}

}  // namespace
}  // namespace tq::sdk::plugin
