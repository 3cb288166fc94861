// The worker commands run as the host runs them, against the emulator.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// Part of the texts expected from the listing, the details and the update question. It is a plain
// array, so it must be wrapped in std::string wherever it follows a string literal in a sum.
const char kLink[] =
    "https://docs.cloud.nuvari.com/docs/containers/tq_cluster.html#tq_cluster_worker_update";

// The incident identifiers are random; tests compare everything else.
std::string WithoutIncident(const std::string& out) {
  // Takes exactly 36 characters, the length of a UUID, and leaves the line break after them in the
  // text to compare.
  return std::regex_replace(out, std::regex("Incident ID: [0-9a-f-]{36}"), "Incident ID: X");
}

// A table line: every cell but the last padded to its column's width, each followed by
// three blanks.
std::string Line(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
  // `widths` needs an entry for each cell but the last, and no cell may be wider than its entry,
  // or the unsigned subtraction wraps around. Cells "ab" and "c" with width 4 give "ab", 2 + 3
  // blanks, "c" and 3 blanks.
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    line += cells[i];
    if (i + 1 < cells.size()) line += std::string(widths[i] - cells[i].size(), ' ');
    line += "   ";
  }
  return line + "\n";
}

class WorkerCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(session_.Control("POST", "seed", Json{{"clusters", 1}, {"workers", 2}}), 201);
    ProcessResult r = session_.Run({"workers", "cluster-00001", "--json"});
    Json list = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 2) << r.out;
    w1_ = list[0]["id"];
    w2_ = list[1]["id"];
    // Fixed addresses and versions: the first worker is outdated, the second failed.
    ASSERT_EQ(session_.Control("PATCH", "workers/" + w1_,
                               Json{{"publicIP", "169.61.0.1"},
                                    {"privateIP", "10.177.0.1"},
                                    {"kubeVersion", "1.8.15_1504"},
                                    {"targetVersion", "1.9.7"}}),
              200);
    ASSERT_EQ(session_.Control("PATCH", "workers/" + w2_,
                               Json{{"publicIP", "169.61.0.2"},
                                    {"privateIP", "10.177.0.2"},
                                    {"kubeVersion", "1.9.7_1505"},
                                    {"targetVersion", "1.9.7"},
                                    {"errorMessage", "disk full"}}),
              200);
    ASSERT_EQ(session_.Control("DELETE", "requests"), 204);
  }

  // Transient states last a minute instead of settling at the next request.
  void SlowTransitions() { session_.Control("PUT", "settings", Json{{"readyDelaySeconds", 60}}); }

  // "METHOD path body" of every recorded request below `prefix`.
  std::vector<std::string> Requested(const std::string& prefix) {
    return session_.emulator().RequestLines(prefix);
  }

  // The state and status of the worker, as the emulator holds them.
  std::string StateOf(const std::string& id) {
    // Runs worker-get, whose request goes below /v1/workers. It can therefore be called between
    // steps without adding to the list for /v1/clusters.
    ProcessResult r = session_.Run({"worker-get", id, "--json"});
    Json got = Json::parse(r.out, nullptr, false);
    // An error message isn't a JSON object, so a worker that can't be fetched gives "gone";
    // otherwise the result looks like "rebooting/Rebooting".
    if (!got.is_object()) return "gone";
    return got["state"].get<std::string>() + "/" + got["status"].get<std::string>();
  }

  std::string Cluster() const { return "cluster-00001"; }

  EmulatorSession session_;
  std::string w1_, w2_;
};

TEST_F(WorkerCommands, WorkersMarkTheOutdatedAndTheFailedWorker) {
  // The rows are needed twice with different widths. A star marks version 1.8.15_1504, which is
  // behind 1.9.7, and the status of the worker with an error message.
  auto rows = [&](const std::vector<size_t>& widths) {
    return Line({w1_, "169.61.0.1", "10.177.0.1", "b2c.4x16", "normal", "Ready", "1.8.15_1504*"},
                widths) +
           Line({w2_, "169.61.0.2", "10.177.0.2", "b2c.4x16", "normal", "error*", "1.9.7_1505"},
                widths);
  };
  // Each width is the longer of heading and cells: 12 comes from "Machine Type", 10 from addresses
  // such as 169.61.0.1. The seventh column, the version, is the last and needs none.
  const std::vector<size_t> widths = {48, 10, 10, 12, 6, 6};
  // Blank headings leave each column as wide as its cells.
  const std::vector<size_t> silent_widths = {48, 10, 10, 8, 6, 6};
  // One note for each kind of star, printed after the table in this order.
  const std::string notes =
      "\n* Run worker-update to update to version 1.9.7. For update steps and Kubernetes "
      "version notes, see the docs: " +
      std::string(kLink) + "\n\n* Execute `worker-get` for more details on error status.\n";

  // With two arguments the last one names the cluster.
  ProcessResult r = session_.Run({"workers", "ignored", Cluster()});
  EXPECT_EQ(r.out, "OK\n" +
                       Line({"ID", "Public IP", "Private IP", "Machine Type", "State", "Status",
                             "Version"},
                            widths) +
                       rows(widths) + notes);
  EXPECT_EQ(r.exit_status, 0);

  // The short form drops "OK" and the heading texts but keeps the blank heading line and the
  // notes.
  r = session_.Run({"workers", Cluster(), "-s"});
  EXPECT_EQ(r.out, Line({"", "", "", "", "", "", ""}, silent_widths) + rows(silent_widths) + notes);
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(WorkerCommands, WorkersFailuresEndWithStatusOne) {
  ProcessResult r = session_.Run({"workers"});
  EXPECT_TRUE(IsUsage(r)) << r.out;

  // The slash is sent as %2F, so the name stays a single path segment and can't lead to another
  // path.
  r = session_.Run({"workers", "../clusters"});
  EXPECT_EQ(WithoutIncident(r.out),
            "FAILED\n\nThe specified cluster could not be found: ../clusters. (E0010)\n"
            "Incident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The single entry also shows that the call without a cluster sent nothing here.
  EXPECT_EQ(Requested("/v1/clusters"),
            std::vector<std::string>{"GET /v1/clusters/..%2Fclusters/workers"});
}

TEST_F(WorkerCommands, WorkerGetShowsDetailsOrJSON) {
  // The version carries the star of the listing and, in brackets, the version to update to; the
  // note about updating follows once.
  ProcessResult r = session_.Run({"worker-get", w1_});
  EXPECT_EQ(r.out, "Retrieving worker " + w1_ + "...\nOK\nID:\t\t" + w1_ +
                       "\nState:\t\tnormal\nStatus:\t\tReady\nPrivate VLAN:\t2234940\n"
                       "Public VLAN:\t2234941\nPrivate IP:\t10.177.0.1\nPublic IP:\t169.61.0.1\n"
                       "Hardware:\tpublic\nVersion:\t1.8.15_1504* (1.9.7 latest)\n\n"
                       "* Run worker-update to update to version 1.9.7. For update steps and "
                       "Kubernetes version notes, see the docs: " +
                       kLink + "\n\n");
  EXPECT_EQ(r.exit_status, 0);

  // JSON output has no progress line, no "OK" and no final line break. State and status stay
  // "normal" and "Ready" despite the error message, so the listing's "error*" comes from the
  // message and not from the status.
  r = session_.Run({"worker-get", "--json", w2_});
  EXPECT_EQ(r.out, "{\n    \"id\": \"" + w2_ +
                       "\",\n    \"state\": \"normal\",\n    \"status\": \"Ready\",\n"
                       "    \"privateVlan\": \"2234940\",\n    \"publicVlan\": \"2234941\",\n"
                       "    \"privateIP\": \"10.177.0.2\",\n    \"publicIP\": \"169.61.0.2\",\n"
                       "    \"machineType\": \"b2c.4x16\",\n    \"errorMessage\": \"disk full\",\n"
                       "    \"isolation\": \"public\",\n    \"kubeVersion\": \"1.9.7_1505\",\n"
                       "    \"targetVersion\": \"1.9.7\"\n}");
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(WorkerCommands, WorkerGetFailures) {
  ProcessResult r = session_.Run({"worker-get"});
  EXPECT_TRUE(IsUsage(r)) << r.out;

  // The ID stays one segment: the service looks for a worker with that very ID.
  r = session_.Run({"worker-get", w1_ + "/../" + w2_});
  // The message repeats the identifier as typed, while the recorded path below holds it encoded.
  EXPECT_EQ(WithoutIncident(r.out), "Retrieving worker " + w1_ + "/../" + w2_ +
                                        "...\nFAILED\n\nThe specified worker could not be found: " +
                                        w1_ + "/../" + w2_ + ". (E0011)\nIncident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Requested("/v1/workers"),
            std::vector<std::string>{"GET /v1/workers/" + w1_ + "%2F..%2F" + w2_});
}

// First the refusals, which must leave both workers in place, then one confirmed and one forced
// removal, and last the emptied listing.
TEST_F(WorkerCommands, WorkerRmAsksAndOnlyYesOrForceRemoves) {
  const std::string question = "Remove worker? [" + w1_ + "] (Y/N)> ";
  const std::string cancelled = "FAILED\nOperation cancelled\n\n\n";
  // Pairs what is typed with the whole output expected. A completed line is echoed after the
  // question; input that ends before its line break is not, and counts as a refusal even if it is
  // "y".
  struct Case {
    const char* input;
    std::string out;
  } refusals[] = {
      {"n\n", question + "n\n" + cancelled},
      {"", question + cancelled},   // the input ends
      {"y", question + cancelled},  // ends before the line does
      {"maybe\ny\n", question + "maybe\n" + cancelled},
  };
  // The same worker serves all cases, which works because a refused removal sends nothing; the
  // check for an empty list below confirms it.
  for (const Case& c : refusals) {
    ProcessResult r = session_.Run({"worker-rm", Cluster(), w1_}, {}, std::string(c.input));
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.exit_status, 1);
  }
  // The answer is ready to be read, but the missing worker is reported as a usage error before any
  // question.
  ProcessResult r = session_.Run({"worker-rm", Cluster()}, {}, std::string("y\n"));
  EXPECT_TRUE(IsUsage(r)) << r.out;
  EXPECT_TRUE(Requested("/v1/clusters").empty());

  r = session_.Run({"worker-rm", Cluster(), w1_}, {}, std::string("y\n"));
  EXPECT_EQ(r.out, question + "y\nRemoving " + w1_ + "...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  // With -f there is no question, so no input is given.
  r = session_.Run({"worker-rm", "-f", Cluster(), w2_});
  EXPECT_EQ(r.out, "Removing " + w2_ + "...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  // The extra parentheses keep the macro from splitting its arguments at the comma between the
  // braces.
  EXPECT_EQ(Requested("/v1/clusters"),
            (std::vector<std::string>{"DELETE /v1/clusters/cluster-00001/workers/" + w1_,
                                      "DELETE /v1/clusters/cluster-00001/workers/" + w2_}));
  // Gone once the removal has settled.
  r = session_.Run({"workers", Cluster(), "-s"});
  // With no rows and blank headings every column is 0 wide, so the line consists of seven times
  // three blanks.
  EXPECT_EQ(r.out, Line({"", "", "", "", "", "", ""}, {0, 0, 0, 0, 0, 0}));
}

TEST_F(WorkerCommands, WorkerRmStopsAtTheFirstFailure) {
  ProcessResult r = session_.Run({"worker-rm", "-f", Cluster(), w1_, "nope", w2_});
  EXPECT_EQ(WithoutIncident(r.out), "Removing " + w1_ +
                                        "...\nOK\nRemoving nope...\nFAILED\n\n"
                                        "The cluster cluster-00001 has no worker nope. (E0011)\n"
                                        "Incident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // One request for the first worker and one for "nope"; the last worker was never asked for, so
  // what was done before the failure stands and the rest is skipped.
  EXPECT_EQ(Requested("/v1/clusters").size(), 2u);
}

TEST_F(WorkerCommands, WorkerRebootSoftAndHard) {
  SlowTransitions();
  ProcessResult r = session_.Run({"worker-reboot", Cluster(), w1_, w2_}, {}, std::string("yes\n"));
  EXPECT_EQ(r.out, "Reboot workers? [" + w1_ + " " + w2_ + "] (Y/N)> yes\nRebooting " + w1_ +
                       "...\nOK\nRebooting " + w2_ + "...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(StateOf(w1_), "rebooting/Rebooting");

  r = session_.Run({"worker-reboot", "--hard", "-f", Cluster(), w2_});
  EXPECT_EQ(r.out, "Rebooting " + w2_ + "...\nOK\n");
  EXPECT_EQ(StateOf(w2_), "rebooting/Power cycling");
  const std::string path = "PUT /v1/clusters/cluster-00001/workers/";
  EXPECT_EQ(Requested("/v1/clusters"),
            (std::vector<std::string>{path + w1_ + R"( {"action":"os_reboot"})",
                                      path + w2_ + R"( {"action":"os_reboot"})",
                                      path + w2_ + R"( {"action":"power_cycle"})"}));
  session_.Control("POST", "advance", Json{{"seconds", 61}});
  EXPECT_EQ(StateOf(w2_), "normal/Ready");

  r = session_.Run({"worker-reboot", Cluster(), w1_}, {}, std::string(""));
  EXPECT_EQ(r.out, "Reboot worker? [" + w1_ + "] (Y/N)> FAILED\nOperation cancelled\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"worker-reboot", "--hard", Cluster()});
  EXPECT_TRUE(IsUsage(r)) << r.out;
  r = session_.Run({"worker-reboot", "-f", "nope", w1_});
  EXPECT_EQ(WithoutIncident(r.out), "Rebooting " + w1_ +
                                        "...\nFAILED\n\nThe specified cluster could not be "
                                        "found: nope. (E0010)\nIncident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(WorkerCommands, WorkerReloadAsksAndReloads) {
  SlowTransitions();
  ProcessResult r = session_.Run({"worker-reload", Cluster(), w1_}, {}, std::string("n\n"));
  EXPECT_EQ(r.out, "Reload worker? [" + w1_ + "] (Y/N)> n\nFAILED\nOperation cancelled\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // A capital letter confirms too, and the echo keeps it as typed.
  r = session_.Run({"worker-reload", Cluster(), w1_}, {}, std::string("Y\n"));
  EXPECT_EQ(r.out, "Reload worker? [" + w1_ + "] (Y/N)> Y\nReloading " + w1_ + "...\nOK\n");
  EXPECT_EQ(StateOf(w1_), "reloading/Reloading");
  r = session_.Run({"worker-reload", "-f", Cluster(), w2_});
  EXPECT_EQ(r.out, "Reloading " + w2_ + "...\nOK\n");
  r = session_.Run({"worker-reload", "-f", Cluster(), "nope"});
  EXPECT_EQ(WithoutIncident(r.out),
            "Reloading nope...\nFAILED\n\nThe cluster cluster-00001 has no worker nope. "
            "(E0011)\nIncident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"worker-reload"});
  EXPECT_TRUE(IsUsage(r)) << r.out;
}

TEST_F(WorkerCommands, WorkerUpdateAsksWithTheTargetUnlessForced) {
  SlowTransitions();
  const std::string question =
      "Updating the worker node version can cause downtime for your apps and services. During "
      "the update, all pods might be rescheduled onto other worker nodes and data is deleted if "
      "not stored outside the pod. To avoid downtime, ensure that you have enough worker nodes "
      "to handle your workload while the selected worker nodes are updating.\n\nYou might need "
      "to change your YAML files for deployments before updating. Review the docs for details: " +
      std::string(kLink) + "\n\nAre you sure you want to update your worker node [" + w1_ + " " +
      w2_ + "] to 1.9.7? (Y/N)> ";
  for (const char* input : {"n\n", ""}) {
    ProcessResult r = session_.Run({"worker-update", Cluster(), w1_, w2_}, {}, std::string(input));
    EXPECT_EQ(r.out, question + (*input ? "n\n" : "") + "FAILED\nOperation cancelled\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
  }
  ProcessResult r = session_.Run({"worker-update", Cluster(), w1_, w2_}, {}, std::string("y\n"));
  EXPECT_EQ(r.out, question + "y\nUpdating worker " + w1_ + "...\nOK\nUpdating worker " + w2_ +
                       "...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(StateOf(w1_), "updating/Updating");

  ASSERT_EQ(session_.Control("DELETE", "requests"), 204);
  r = session_.Run({"worker-update", "-f", Cluster(), w1_});
  EXPECT_EQ(r.out, "Updating worker " + w1_ + "...\nOK\n");
  EXPECT_TRUE(Requested("/v1/workers").empty());
  EXPECT_EQ(Requested("/v1/clusters"),
            std::vector<std::string>{"PUT /v1/clusters/cluster-00001/workers/" + w1_ +
                                     R"( {"action":"update"})"});

  r = session_.Run({"worker-update", Cluster(), "nope"}, {}, std::string("y\n"));
  EXPECT_EQ(WithoutIncident(r.out),
            "FAILED\n\nThe specified worker could not be found: nope. (E0011)\nIncident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"worker-update", Cluster()});
  EXPECT_TRUE(IsUsage(r)) << r.out;
}

TEST_F(WorkerCommands, WorkerAddFromFlagsAndFromAFileWithAFlagWinning) {
  SlowTransitions();
  ProcessResult r = session_.Run({"worker-add", "--cluster", Cluster(), "--machine-type", "u1c.2x4",
                                  "--hardware", "Dedicated"});
  EXPECT_EQ(r.out, "Number of workers was not specified. Using default: 1.\nOK\n");
  EXPECT_EQ(r.exit_status, 0);

  std::string file = session_.home() + "/workers.yml";
  std::ofstream(file) << "name: " << Cluster() << "\nworkerNum: 2\nmachine-type: u1c.2x4\n"
                      << "hardware: dedicated\nprivate-vlan: 2234940\npublic-vlan: 2234941\n";
  r = session_.Run({"worker-add", "--file", file, "--hardware", "shared"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(
      Requested("/v1/clusters"),
      (std::vector<std::string>{
          R"(POST /v1/clusters/cluster-00001/workers {"machineType":"u1c.2x4","privateVlan":"",)"
          R"("publicVlan":"","isolation":"private","workerNum":1,"prefix":""})",
          R"(POST /v1/clusters/cluster-00001/workers {"machineType":"u1c.2x4",)"
          R"("privateVlan":"2234940","publicVlan":"2234941","isolation":"public",)"
          R"("workerNum":2,"prefix":""})"}));

  // Three new workers, provisioning until the ready delay has passed.
  Json list = Json::parse(session_.Run({"workers", Cluster(), "--json"}).out, nullptr, false);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[2]["state"], "provisioning");
  EXPECT_EQ(list[2]["isolation"], "private");
  EXPECT_EQ(list[4]["isolation"], "public");
  session_.Control("POST", "advance", Json{{"seconds", 61}});
  EXPECT_EQ(StateOf(list[4]["id"]), "normal/Ready");
}

TEST_F(WorkerCommands, WorkerAddFailures) {
  ProcessResult r = session_.Run({"worker-add", "--workers", "2"});
  EXPECT_EQ(r.out.rfind("Cluster name or id is required.\nFAILED\nIncorrect Usage.\n\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.exit_status, 1);

  // The notice about the default number comes before the hardware check, so it appears even though
  // the command fails.
  r = session_.Run({"worker-add", "--cluster", Cluster(), "--hardware", "metal"});
  EXPECT_EQ(r.out,
            "Number of workers was not specified. Using default: 1.\n"
            "Hardware type incorrect: metal\nFAILED\nHardware type: dedicated or shared.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  r = session_.Run({"worker-add", "--file", session_.home() + "/none.yml"});
  // The reason after the path is left open; only the start of the message is compared.
  EXPECT_EQ(r.out.rfind("FAILED\nopen " + session_.home() + "/none.yml: ", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_status, 1);
  // Stands before the last call, which does reach the service: the three failures above sent
  // nothing below this path.
  EXPECT_TRUE(Requested("/v1/clusters").empty());

  r = session_.Run({"worker-add", "--cluster", "nope", "--workers", "1"});
  EXPECT_EQ(WithoutIncident(r.out),
            "FAILED\n\nThe specified cluster could not be found: nope. (E0010)\n"
            "Incident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

}  // namespace
}  // namespace tq::test
