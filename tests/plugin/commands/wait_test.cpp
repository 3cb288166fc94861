// --wait in-process: what each command waits for, the polling schedule and the deadline,
// failure states, failed polls, interrupts and the terminal's line, on a clock that moves
// only when the wait pauses.
#include "plugin/commands/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/command_texts.h"

namespace tq::plugin::commands {
namespace {

using std::chrono::milliseconds;

constexpr char kNotFound[] =
    R"({"incidentID":"i-1","code":"E0010","description":"The specified cluster could not be )"
    R"(found.","type":"NotFound"})";
constexpr char kClusterPath[] = "/v1/clusters/c1?showResources=false";
constexpr char kWorkersPath[] = "/v1/clusters/c1/workers";

std::string Cluster(const std::string& state, const std::string& more = "") {
  return R"({"id":"id1","name":"c1","state":")" + state + "\"" + more + "}";
}

// Workers as "id state" texts, with more members for each as given after a second blank.
std::string Workers(const std::vector<std::string>& workers) {
  std::string out = "[";
  for (const std::string& w : workers) {
    size_t blank = w.find(' ');
    size_t more = w.find(' ', blank + 1);
    if (out.size() > 1) out += ",";
    out += R"({"id":")" + w.substr(0, blank) + R"(","state":")" +
           w.substr(blank + 1, more == std::string::npos ? std::string::npos : more - blank - 1) +
           "\"" + (more == std::string::npos ? "" : "," + w.substr(more + 1)) + "}";
  }
  return out + "]";
}

class Wait : public test::CommandTest {
 protected:
  // A fresh clock and no pauses yet, for the next case of a table.
  void Restart() {
    steady_now = {};
    pauses.clear();
  }

  // cluster-rm's own requests: the cluster is looked up, then removed.
  void ClusterRemovalAccepted() {
    http.On("GET", kClusterPath, 200, Cluster("normal"));
    http.On("DELETE", "/v1/clusters/c1?deleteResources=false", 204, "");
  }

  // Each poll's answers, in order.
  void ClusterPolls(const std::vector<std::string>& clusters) {
    for (const std::string& c : clusters) http.On("GET", kClusterPath, 200, c);
  }
  void WorkerPolls(const std::vector<std::string>& listings) {
    for (const std::string& l : listings) http.On("GET", kWorkersPath, 200, l);
  }
  void BothPolls(const std::vector<std::pair<std::string, std::string>>& polls) {
    for (const auto& [cluster, workers] : polls) {
      http.On("GET", kClusterPath, 200, cluster);
      http.On("GET", kWorkersPath, 200, workers);
    }
  }
};

TEST_F(Wait, EachCommandEndsOnItsOwnState) {
  struct Case {
    std::vector<std::string> args;
    std::function<void()> answers;
    std::string out;
    std::vector<milliseconds> pauses = {};  // checked when given
  } cases[] = {
      {{"cluster-create", "--name", "c1", "--wait"},
       [&] {
         http.On("POST", "/v1/clusters", 201, R"({"id":"id1"})");
         BothPolls({{Cluster("deploying"), Workers({"w1 provisioning"})},
                    {Cluster("normal"), Workers({"w1 provisioning"})},
                    {Cluster("normal"), Workers({"w1 normal"})}});
       },
       std::string("Creating cluster...\n") + test::kLiteClusterNote +
           "OK\nWaiting for cluster c1: deploying, 0 of 1 worker normal (1s)\n"
           "Waiting for cluster c1: normal, 0 of 1 worker normal (3s)\n"
           "Cluster c1 is normal (7s).\n"},
      {{"cluster-rm", "c1", "-f", "--wait"},
       [&] {
         ClusterRemovalAccepted();
         ClusterPolls({Cluster("deleting")});
         http.On("GET", kClusterPath, 404, kNotFound);
       },
       "Removing cluster c1...\nOK\nWaiting for cluster c1: deleting (1s)\n"
       "Cluster c1 was removed (3s).\n"},
      // The update has not started at the first poll.
      {{"cluster-update", "c1", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1", 204, "");
         const std::string old = R"(,"masterKubeVersion":"1.8.15_1505","targetVersion":"1.9.7")";
         const std::string now = R"(,"masterKubeVersion":"1.9.7_1505","targetVersion":"1.9.7")";
         ClusterPolls({Cluster("normal", old), Cluster("updating", now), Cluster("normal", now)});
       },
       "Updating cluster c1...\nOK\nWaiting for cluster c1: normal, version 1.8.15_1505 (1s)\n"
       "Waiting for cluster c1: updating, version 1.9.7_1505 (3s)\n"
       "Cluster c1 is normal (7s).\n"},
      // A version older than the service's target stays outdated; it is what was asked for.
      {{"cluster-update", "c1", "-f", "--kube-version", "1.8", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1", 204, "");
         ClusterPolls(
             {Cluster("normal", R"(,"masterKubeVersion":"1.8.15_1505","targetVersion":"1.9.7")")});
       },
       "Updating cluster c1...\nOK\nCluster c1 is normal (1s).\n"},
      // Only the workers that were not there before count, once as many as were ordered.
      {{"worker-add", "--cluster", "c1", "--workers", "2", "--wait"},
       [&] {
         http.On("GET", kWorkersPath, 200, Workers({"w1 provisioning"}));
         http.On("POST", "/v1/clusters/c1/workers", 201, "");
         WorkerPolls({Workers({"w1 provisioning", "w2 provisioning"}),
                      Workers({"w1 provisioning", "w2 normal", "w3 provisioning"}),
                      Workers({"w1 provisioning", "w2 normal", "w3 normal"})});
       },
       "OK\nWaiting for cluster c1: 0 of 2 new workers normal, provisioning (1s)\n"
       "Waiting for cluster c1: 1 of 2 new workers normal, provisioning (3s)\n"
       "Workers [w2 w3] are normal (7s).\n"},
      {{"worker-rm", "c1", "w1", "w2", "-f", "--wait"},
       [&] {
         http.On("DELETE", "/v1/clusters/c1/workers/w1", 204, "");
         http.On("DELETE", "/v1/clusters/c1/workers/w2", 204, "");
         WorkerPolls({Workers({"w1 deleting", "w2 deleting", "w3 normal"}),
                      Workers({"w2 deleting", "w3 normal"}), Workers({"w3 normal"})});
       },
       "Removing w1...\nOK\nRemoving w2...\nOK\n"
       "Waiting for cluster c1: 0 of 2 workers removed, deleting (1s)\n"
       "Waiting for cluster c1: 1 of 2 workers removed, deleting (3s)\n"
       "Workers [w1 w2] were removed (7s).\n"},
      // Normal at first does not count: the reboot has not shown yet.
      {{"worker-reboot", "c1", "w1", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
         WorkerPolls({Workers({"w1 normal"}), Workers({"w1 rebooting"}), Workers({"w1 normal"})});
       },
       "Rebooting w1...\nOK\nWaiting for cluster c1: 0 of 1 worker normal again (1s)\n"
       "Waiting for cluster c1: 0 of 1 worker normal again, rebooting (3s)\n"
       "Worker w1 is normal (7s).\n"},
      // A worker that never shows the reload is done when normal after a minute.
      {{"worker-reload", "c1", "w1", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
         http.On("GET", kWorkersPath, 200, Workers({"w1 normal"}), 7);
       },
       "Reloading w1...\nOK\nWaiting for cluster c1: 0 of 1 worker normal again (1s)\n"
       "Worker w1 is normal (1m0s).\n",
       // 1 s after the request, then at intervals doubling up to 15 s.
       {milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
        milliseconds(15000), milliseconds(15000), milliseconds(15000)}},
      {{"worker-update", "c1", "w1", "w2", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
         http.On("PUT", "/v1/clusters/c1/workers/w2", 204, "");
         WorkerPolls(
             {Workers({"w1 updating", "w2 updating"}), Workers({"w1 normal", "w2 normal"})});
       },
       "Updating worker w1...\nOK\nUpdating worker w2...\nOK\n"
       "Waiting for cluster c1: 0 of 2 workers normal again, updating (1s)\n"
       "Workers [w1 w2] are normal (3s).\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Restart();
    c.answers();
    Result r = Run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(r.failed);
    if (!c.pauses.empty()) {
      EXPECT_EQ(pauses, c.pauses);
    }
  }
}

TEST_F(Wait, PollsDoubleTheirIntervalUpToTheDeadline) {
  struct Case {
    const char* timeout;
    int polls;
    std::vector<milliseconds> pauses;
    std::string last;
  } cases[] = {
      {"40",
       6,
       {milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
        milliseconds(15000), milliseconds(10000)},
       "FAILED\nCluster c1 is still deleting after 40s.\n\n"},
      // No time at all: one look, at once.
      {"0", 1, {}, "FAILED\nCluster c1 is still deleting after 0s.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    test::ScopedEnv timeout("CORVEL_TQ_WAIT_TIMEOUT", c.timeout);
    Restart();
    ClusterRemovalAccepted();
    http.On("GET", kClusterPath, 200, Cluster("deleting"), c.polls);
    Result r = Run({"cluster-rm", "c1", "-f", "--wait"});
    // A log gets one line for a state, however often it is seen.
    EXPECT_EQ(r.out, "Removing cluster c1...\nOK\nWaiting for cluster c1: deleting (" +
                         FormatElapsed(std::chrono::seconds(c.polls == 1 ? 0 : 1)) + ")\n" +
                         c.last);
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Wait, AFailureStateEndsTheWaitAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::function<void()> answers;
    std::string tail;
  } cases[] = {
      {{"cluster-create", "--name", "c1", "--wait"},
       [&] {
         http.On("POST", "/v1/clusters", 201, "{}");
         BothPolls({{Cluster("deploy_failed", R"(,"status":"No capacity in dal10")"), "[]"}});
       },
       "OK\nFAILED\nCluster c1 is deploy_failed: No capacity in dal10\n\n"},
      {{"cluster-create", "--name", "c1", "--wait"},
       [&] {
         http.On("POST", "/v1/clusters", 201, "{}");
         BothPolls({{Cluster("deploying"),
                     Workers({R"(w1 provision_failed "status":"Failed","errorMessage":"no disk")",
                              "w2 provisioning"})}});
       },
       "OK\nFAILED\nWorker w1 is provision_failed: Failed; no disk\n\n"},
      // The service's words reach the terminal with their controls made visible.
      {{"cluster-update", "c1", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1", 204, "");
         ClusterPolls({Cluster("updating\\u001b[2J"),
                       Cluster("update_failed", R"(,"status":"Rolled back\u009b0m")")});
       },
       "OK\nWaiting for cluster c1: updating^[[2J (1s)\n"
       "FAILED\nCluster c1 is update_failed: Rolled back\\x9b0m\n\n"},
      {{"cluster-rm", "c1", "-f", "--wait"},
       [&] {
         ClusterRemovalAccepted();
         ClusterPolls({Cluster("critical", R"(,"status":"The master does not answer")")});
       },
       "OK\nFAILED\nCluster c1 is critical: The master does not answer\n\n"},
      {{"worker-reload", "c1", "w1", "-f", "--wait"},
       [&] {
         http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
         WorkerPolls({Workers({R"(w1 reload_failed "status":"Reload failed")"})});
       },
       "OK\nFAILED\nWorker w1 is reload_failed: Reload failed\n\n"},
      // A worker the wait is not about does not end it.
      {{"worker-add", "--cluster", "c1", "--wait"},
       [&] {
         http.On("GET", kWorkersPath, 200, Workers({"w1 critical"}));
         http.On("POST", "/v1/clusters/c1/workers", 201, "");
         WorkerPolls({Workers({"w1 critical", "w2 update_failed"})});
       },
       "OK\nFAILED\nWorker w2 is update_failed.\n\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Restart();
    c.answers();
    Result r = Run(c.args);
    EXPECT_TRUE(r.out.ends_with(c.tail)) << r.out;
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Wait, APollThatFailsEndsTheWaitWithItsError) {
  http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
  http.On("GET", kWorkersPath, 404, kNotFound);
  Result r = Run({"worker-reboot", "c1", "w1", "-f", "--wait"});
  EXPECT_EQ(r.out,
            "Rebooting w1...\nOK\nFAILED\n\nThe specified cluster could not be found. (E0010)\n"
            "Incident ID: i-1\n");
  EXPECT_EQ(r.status, 1);

  // Only the removal waits for a 404; creating a cluster does not.
  Restart();
  http.On("POST", "/v1/clusters", 201, "{}");
  http.On("GET", kClusterPath, 503, "busy");
  r = Run({"cluster-create", "--name", "c1", "--wait"});
  EXPECT_TRUE(
      r.out.ends_with("OK\nFAILED\nError response from server. Status code: 503; "
                      "message: busy\n\n"))
      << r.out;
  EXPECT_EQ(r.status, 1);

  // worker-add knows the workers there before, or it orders none.
  Restart();
  http.On("GET", kWorkersPath, 404, kNotFound);
  r = Run({"worker-add", "--cluster", "c1", "--wait"});
  EXPECT_TRUE(
      r.out.ends_with("FAILED\n\nThe specified cluster could not be found. (E0010)\n"
                      "Incident ID: i-1\n"))
      << r.out;
}

TEST_F(Wait, AnInterruptStopsWaitingWithStatusTwo) {
  for (bool on_terminal : {false, true}) {
    SCOPED_TRACE(on_terminal ? "terminal" : "pipe");
    Restart();
    terminal = on_terminal;
    on_pause = [this] { return pauses.size() < 2; };
    http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
    WorkerPolls({Workers({"w1 rebooting"})});
    Result r = Run({"worker-reboot", "c1", "w1", "-f", "--wait"});
    const std::string line = "Waiting for cluster c1: 0 of 1 worker normal again, rebooting";
    EXPECT_EQ(r.out,
              on_terminal
                  ? "Rebooting w1...\nOK\n\r\x1b[K" + line + " (1s)\r\x1b[K" + test::kStoppedWaiting
                  : "Rebooting w1...\nOK\n" + line + " (1s)\n" + test::kStoppedWaiting);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.status, 2);
  }
}

TEST_F(Wait, ATerminalKeepsOneLineThatCountsTheSeconds) {
  terminal = true;
  ClusterRemovalAccepted();
  ClusterPolls({Cluster("deleting")});
  http.On("GET", kClusterPath, 404, kNotFound);
  Result r = Run({"cluster-rm", "c1", "-f", "--wait"});
  EXPECT_EQ(r.out,
            "Removing cluster c1...\nOK\n"
            "\r\x1b[KWaiting for cluster c1: deleting (1s)"
            "\r\x1b[KWaiting for cluster c1: deleting (2s)"
            "\r\x1b[KCluster c1 was removed (3s).\n");
  EXPECT_EQ(pauses, (std::vector<milliseconds>{milliseconds(1000), milliseconds(1000),
                                               milliseconds(1000)}));
}

TEST_F(Wait, SilentClusterUpdateShowsOnlyTheEnd) {
  http.On("PUT", "/v1/clusters/c1", 204, "");
  ClusterPolls({Cluster("updating"), Cluster("normal")});
  Result r = Run({"cluster-update", "c1", "-f", "-s", "--wait"});
  EXPECT_EQ(r.out, "Cluster c1 is normal (3s).\n");
}

TEST(FormatElapsed, SecondsMinutesAndHours) {
  struct Case {
    long long seconds;
    const char* text;
  } cases[] = {{0, "0s"},        {59, "59s"},      {60, "1m0s"}, {130, "2m10s"},
               {3600, "1h0m0s"}, {3725, "1h2m5s"}, {-3, "0s"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatElapsed(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
}

}  // namespace
}  // namespace tq::plugin::commands
