// --wait run as the host runs it, against the emulator, for every command that waits: the
// state it ends on, a failure state, the deadline, a poll answered 503 or not with JSON, an
// interrupt, and the progress on a pipe and on a terminal. Nothing settles on its own: the
// tests move the emulator's clock once the command is waiting.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_texts.h"
#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

constexpr char kClusterPath[] = "/v1/clusters/cluster-00001";
constexpr char kWorkersPath[] = "/v1/clusters/cluster-00001/workers";

// A command that waits. "W1" and "W2" in its texts stand for the seeded cluster's worker and
// for the next one it gets.
struct WaitCase {
  const char* name;
  std::vector<std::string> args;
  std::string head;      // what the command prints before it waits
  std::string progress;  // the first progress line, without its time
  std::string done;      // the line that ends the wait, without its time
  const char* poll;      // the path each poll asks for first
  std::string failure;   // the emulator's planned failure (JSON)
  std::string failed;    // the line that names it
  std::string pending;   // what the deadline's message says is still pending
};

// Test names and messages show a case by its name.
void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.name;
}

const WaitCase kCases[] = {
    {"ClusterCreate",
     {"cluster-create", "--name", "c1", "--wait"},
     std::string("Creating cluster...\n") + kLiteClusterNote + "OK\n",
     "Waiting for cluster c1: deploying, 0 of 1 worker normal",
     "Cluster c1 is normal",
     "/v1/clusters/c1",
     R"({"cluster": "c1", "state": "deploy_failed", "status": "No capacity in dal10"})",
     "Cluster c1 is deploy_failed: No capacity in dal10",
     "Cluster c1 is still deploying"},
    {"ClusterRm",
     {"cluster-rm", "cluster-00001", "-f", "--wait"},
     "Removing cluster cluster-00001...\nOK\n",
     "Waiting for cluster cluster-00001: deleting",
     "Cluster cluster-00001 was removed",
     kClusterPath,
     R"({"cluster": "cluster-00001", "state": "critical", "status": "The master does not answer"})",
     "Cluster cluster-00001 is critical: The master does not answer",
     "Cluster cluster-00001 is still deleting"},
    {"ClusterUpdate",
     {"cluster-update", "cluster-00001", "-f", "--wait"},
     "Updating cluster cluster-00001...\nOK\n",
     "Waiting for cluster cluster-00001: updating, version 1.9.7_1505",
     "Cluster cluster-00001 is normal",
     kClusterPath,
     R"({"cluster": "cluster-00001", "state": "update_failed", "status": "Rolled back"})",
     "Cluster cluster-00001 is update_failed: Rolled back",
     "Cluster cluster-00001 is still updating"},
    {"WorkerAdd",
     {"worker-add", "--cluster", "cluster-00001", "--wait"},
     "Number of workers was not specified. Using default: 1.\nOK\n",
     "Waiting for cluster cluster-00001: 0 of 1 new worker normal, provisioning",
     "Worker W2 is normal",
     kWorkersPath,
     R"({"cluster": "cluster-00001", "worker": "w2", "state": "provision_failed",
         "status": "No machines left"})",
     "Worker W2 is provision_failed: No machines left",
     "Worker W2 is still provisioning"},
    {"WorkerRm",
     {"worker-rm", "cluster-00001", "W1", "-f", "--wait"},
     "Removing W1...\nOK\n",
     "Waiting for cluster cluster-00001: 0 of 1 worker removed, deleting",
     "Worker W1 was removed",
     kWorkersPath,
     R"({"worker": "W1", "state": "critical", "status": "Drain failed"})",
     "Worker W1 is critical: Drain failed",
     "Worker W1 is still deleting"},
    {"WorkerReboot",
     {"worker-reboot", "cluster-00001", "W1", "-f", "--wait"},
     "Rebooting W1...\nOK\n",
     "Waiting for cluster cluster-00001: 0 of 1 worker normal again, rebooting",
     "Worker W1 is normal",
     kWorkersPath,
     R"({"worker": "W1", "state": "critical", "status": "Does not answer"})",
     "Worker W1 is critical: Does not answer",
     "Worker W1 is still rebooting"},
    {"WorkerReload",
     {"worker-reload", "cluster-00001", "W1", "-f", "--wait"},
     "Reloading W1...\nOK\n",
     "Waiting for cluster cluster-00001: 0 of 1 worker normal again, reloading",
     "Worker W1 is normal",
     kWorkersPath,
     R"({"worker": "W1", "state": "reload_failed", "status": "Reload failed"})",
     "Worker W1 is reload_failed: Reload failed",
     "Worker W1 is still reloading"},
    {"WorkerUpdate",
     {"worker-update", "cluster-00001", "W1", "-f", "--wait"},
     "Updating worker W1...\nOK\n",
     "Waiting for cluster cluster-00001: 0 of 1 worker normal again, updating",
     "Worker W1 is normal",
     kWorkersPath,
     R"({"worker": "W1", "state": "update_failed", "status": "Update failed"})",
     "Worker W1 is update_failed: Update failed",
     "Worker W1 is still updating"},
};

class Waiting : public ::testing::TestWithParam<WaitCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(session_.Control("POST", "seed", Json{{"clusters", 1}, {"workers", 1}}), 201);
    ProcessResult r = session_.Run({"workers", "cluster-00001", "--json"});
    Json list = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << r.out;
    w1_ = list[0]["id"];
    w2_ = w1_.substr(0, w1_.size() - 2) + "w2";
    ReadyAfter(600);
  }

  // How long the emulator's clusters and workers stay in a state such as "deploying".
  void ReadyAfter(int seconds) {
    session_.Control("PUT", "settings", Json{{"readyDelaySeconds", seconds}});
  }
  // Everything pending becomes due.
  void MoveTheClockOn() { session_.Control("POST", "advance", Json{{"seconds", 700}}); }

  // The case's text with the worker IDs in place.
  std::string Text(std::string text) const {
    for (auto [mark, id] : {std::pair{"W1", w1_}, std::pair{"W2", w2_}}) {
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, 2, id);
    }
    return text;
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(Text(a));
    return args;
  }
  std::string Head() const { return Text(GetParam().head); }
  std::string Progress() const { return Text(GetParam().progress) + " (T)\n"; }

  ProcessSpec Spec(const std::map<std::string, std::string>& env = {}) const {
    return session_.RunSpec(Args(), env);
  }

  EmulatorSession session_;
  std::string w1_, w2_;
};

TEST_P(Waiting, EndsOnTheRightStateAndRidesOutA503) {
  BackgroundProcess run(Spec({{"CORVEL_TRACE", "/dev/stderr"}}));
  ASSERT_EQ(run.start_error(), "");
  ASSERT_TRUE(run.AwaitOutput(Text(GetParam().progress))) << run.Finish().out;
  ASSERT_TRUE(run.AwaitOutput(")\n"));
  // The next poll is answered 503 once, and then finds the change complete.
  session_.Control("POST", "answers",
                   Json{{"method", "GET"}, {"path", GetParam().poll}, {"status", 503}});
  MoveTheClockOn();
  ProcessResult r = run.Finish();
  const std::string out = WithoutElapsedTimes(r.out);
  EXPECT_EQ(out.rfind(Head() + Progress(), 0), 0u) << r.out;
  const std::string done = Text(GetParam().done) + " (T).\n";
  ASSERT_TRUE(out.ends_with(done)) << r.out;
  // A log gets a line for each new state, so the state just before the end may show too.
  for (size_t at = Head().size(); at < out.size() - done.size(); at = out.find('\n', at) + 1)
    EXPECT_EQ(out.compare(at, 20, "Waiting for cluster "), 0) << r.out;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.err.find("Retrying GET "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" after 503 Service Unavailable (attempt 2 of 3)"), std::string::npos);
}

TEST_P(Waiting, AFailureStateEndsItWithStatusOne) {
  ReadyAfter(0);
  ASSERT_EQ(session_.Control("POST", "failures", Json::parse(Text(GetParam().failure))), 201);
  ProcessResult r = session_.Run(Args());
  EXPECT_EQ(r.out, Head() + "FAILED\n" + Text(GetParam().failed) + "\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

// A poll the service answers with something that is not JSON ends the wait with the reason,
// as any other command's answer would.
TEST_P(Waiting, APollAnsweredWithoutJSONEndsItWithStatusOne) {
  BackgroundProcess run(Spec());
  ASSERT_EQ(run.start_error(), "");
  ASSERT_TRUE(run.AwaitOutput(Text(GetParam().progress))) << run.Finish().out;
  ASSERT_TRUE(run.AwaitOutput(")\n"));
  session_.Control("POST", "answers",
                   Json{{"method", "GET"},
                        {"path", GetParam().poll},
                        {"status", 200},
                        {"body", "<html>Maintenance</html>"}});
  ProcessResult r = run.Finish();
  const std::string target =
      GetParam().poll +
      std::string(GetParam().poll == std::string(kWorkersPath) ? "" : "?showResources=false");
  EXPECT_EQ(WithoutElapsedTimes(r.out),
            Head() + Progress() + "FAILED\nthe answer from " + session_.emulator().url() + target +
                " is not valid JSON: syntax error while parsing value - invalid literal; last "
                "read: '<' (line 1, column 1)\n\n\n")
      << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

TEST_P(Waiting, TheDeadlineEndsItWithStatusOne) {
  ProcessResult r = session_.Run(Args(), {{"CORVEL_TQ_WAIT_TIMEOUT", "2"}});
  EXPECT_EQ(WithoutElapsedTimes(r.out),
            Head() + Progress() + "FAILED\n" + Text(GetParam().pending) + " after T.\n\n\n")
      << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

TEST_P(Waiting, AnInterruptStopsTheWaitWithStatusTwo) {
  BackgroundProcess run(Spec());
  ASSERT_TRUE(run.AwaitOutput(Text(GetParam().progress))) << run.Finish().out;
  ASSERT_TRUE(run.AwaitOutput(")\n"));
  run.Signal(SIGINT);
  ProcessResult r = run.Finish();
  EXPECT_EQ(WithoutElapsedTimes(r.out), Head() + Progress() + kStoppedWaiting);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Waiting, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                           return std::string(info.param.name);
                         });

class WaitOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
    ASSERT_EQ(
        session_.emulator().Control("PUT", "settings", Json{{"readyDelaySeconds", 600}}).status,
        200);
  }

  EmulatorSession session_;
};

// A request cannot be cut short: an interrupt during a poll ends the process on the spot,
// with the same words; SIGTERM does what SIGINT does.
TEST_F(WaitOnce, AnInterruptDuringAPollEndsAtOnce) {
  ProcessResult workers = session_.Run({"workers", "cluster-00001", "--json"});
  ASSERT_EQ(workers.exit_status, 0);
  ASSERT_EQ(session_.emulator()
                .Control("POST", "answers",
                         Json{{"method", "GET"}, {"path", kWorkersPath}, {"delayMs", 20000}})
                .status,
            201);
  ASSERT_EQ(session_.emulator().Control("DELETE", "requests").status, 204);
  BackgroundProcess run(session_.RunSpec(
      {"worker-update", "cluster-00001", "-f", "--wait", Json::parse(workers.out)[0]["id"]}));
  // The poll is under way once the service has it.
  auto polled = [&] {
    for (const std::string& line : session_.emulator().RequestLines(kWorkersPath))
      if (line.starts_with("GET ")) return true;
    return false;
  };
  for (int i = 0; i < 2000 && !polled(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(polled());
  run.Signal(SIGTERM);
  ProcessResult r = run.Finish();
  EXPECT_TRUE(r.out.ends_with("...\nOK\n" + std::string(kStoppedWaiting))) << r.out;
  EXPECT_EQ(r.exit_status, 2);
}

// script(1) gives the command a terminal: one line, rewritten in place every second, cleared
// for the line that ends the wait, and Ctrl+C typed there.
TEST_F(WaitOnce, ATerminalShowsOneLineInPlace) {
  if (RunProcess("/bin/sh", {"-c", "command -v script"}).exit_status != 0)
    GTEST_SKIP() << "script (util-linux, Debian's bsdutils) is not installed";
  auto on_terminal = [&](const std::string& command) {
    ProcessSpec spec = session_.RunSpec({});
    std::string line = "exec '" + spec.program + "' " + command;
    spec.program = "script";
    spec.args = {"-qfec", line, "/dev/null"};
    return spec;
  };
  const std::string waiting = "\r\x1b[KWaiting for cluster c1: deploying, 0 of 1 worker normal";
  {
    BackgroundProcess run(on_terminal("cluster-create --name c1 --wait"));
    ASSERT_EQ(run.start_error(), "");
    ASSERT_TRUE(run.AwaitOutput(waiting + " (2s)")) << run.Finish().out;
    ASSERT_EQ(session_.emulator().Control("POST", "advance", Json{{"seconds", 700}}).status, 200);
    ProcessResult r = run.Finish();
    EXPECT_EQ(r.exit_status, 0);
    const std::string out = WithoutElapsedTimes(r.out);
    const size_t ok = out.find("OK\r\n");
    ASSERT_NE(ok, std::string::npos) << r.out;
    // No line ends between the first progress and the last line.
    EXPECT_EQ(out.find('\n', ok + 4), out.size() - 1) << r.out;
    EXPECT_EQ(out.find(waiting + " (T)" + waiting + " (T)"), ok + 4) << r.out;
    EXPECT_TRUE(out.ends_with(" (T)\r\x1b[KCluster c1 is normal (T).\r\n")) << r.out;
  }
  {
    BackgroundProcess run(on_terminal("cluster-create --name c2 --wait"));
    ASSERT_TRUE(run.AwaitOutput("Waiting for cluster c2")) << run.Finish().out;
    run.Type("\x03");
    ProcessResult r = run.Finish();
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(
        r.out.ends_with("\r\x1b[KStopped waiting. The change goes on; check it with "
                        "cluster-get or workers.\r\n"))
        << r.out;
  }
}

}  // namespace
}  // namespace tq::test
