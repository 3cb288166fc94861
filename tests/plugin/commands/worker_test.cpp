#include "plugin/commands/worker/worker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/configuration/file_util.h"
#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::plugin::commands::worker {
namespace {

// A worker is outdated when its version does not contain the target: 1.9.7_1502 contains 1.9.7 and
// is current, while 1.9.7 lacks the _1502 of a longer target and is outdated. An empty target is
// contained in any version, so it never marks a worker.
TEST(IsOutdated, ComparesTheTargetAsASubstringOfTheWorkerVersion) {
  struct Case {
    const char* version;
    const char* target;
    bool outdated;
  } cases[] = {
      {"1.9.7_1502", "1.9.7", false},
      {"1.9.7", "", false},
      {"1.8.15_1504", "1.9.7", true},
      {"1.9.7", "1.9.7_1502", true},
  };
  for (const Case& c : cases) {
    model::Worker w;
    w.worker_version = c.version;
    w.target_version = c.target;
    EXPECT_EQ(IsOutdated(w), c.outdated) << c.version << " / " << c.target;
  }
  EXPECT_EQ(IDList({"w1"}), "[w1]");
  EXPECT_EQ(IDList({"w1", "w2"}), "[w1 w2]");
}

const char kIncident[] =
    R"({"incidentID":"i-7","code":"E0008","description":"The worker could not be found.",)"
    R"("type":"BadRequest"})";

class WorkerCommands : public test::CommandTest {
 protected:
  // The bodies sent, in order.
  std::vector<std::string> Bodies() const {
    std::vector<std::string> out;
    // Method, address and body are joined into one string, so that one comparison also catches a
    // wrong verb or path.
    for (const auto& r : http.requests) out.push_back(r.method + " " + r.url + " " + r.body);
    return out;
  }
};

TEST_F(WorkerCommands, WorkersListsTheLastClusterWithBothNotesInOrder) {
  http.On("GET", "/v1/clusters/B/workers", 200,
          R"([{"id":"w1","state":"normal","status":"Ready","publicIP":"1.1.1.1",)"
          R"("privateIP":"10.0.0.1","machineType":"u1c.2x4","kubeVersion":"1.8.15_1504",)"
          R"("targetVersion":"1.9.7"},)"
          R"({"id":"w2","state":"failed","status":"x","errorMessage":"boom",)"
          R"("kubeVersion":"1.9.7_1502","targetVersion":"1.9.7"}])");
  Result r = Run({"workers", "A", "B"});
  // The first worker gets a star on its version because 1.8.15_1504 does not contain 1.9.7. The
  // second has an error message, so its status x is replaced by "error*". The update note comes
  // before the error note, whichever worker caused it.
  EXPECT_EQ(r.out,
            "OK\n"
            "ID   Public IP   Private IP   Machine Type   State    Status   Version   \n"
            "w1   1.1.1.1     10.0.0.1     u1c.2x4        normal   Ready    1.8.15_1504*   \n"
            "w2   -           -            -              failed   error*   1.9.7_1502   \n"
            "\n"
            "* Run worker-update to update to version 1.9.7. For update steps and Kubernetes "
            "version notes, see the docs: " +
                WorkerUpdateLink() +
                "\n"
                "\n"
                "* Execute `worker-get` for more details on error status.\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(WorkerCommands, WorkersSilentAndJSON) {
  const std::string body = R"([{"id":"w1","state":"normal","kubeVersion":"1.9.7"}])";
  http.On("GET", "/v1/clusters/c1/workers", 200, body, 2);
  Result r = Run({"workers", "c1", "-s"});
  // The blank heading row is 33 wide: 2+3 for the ID, three dash columns and the status at 1+3
  // each, 6+3 for the state and 3 for the unpadded last column.
  EXPECT_EQ(r.out, std::string(33, ' ') + "\nw1   -   -   -   normal   -   1.9.7   \n");
  r = Run({"workers", "--json", "c1"});
  EXPECT_TRUE(r.out.starts_with("[\n    {\n        \"id\": \"w1\",")) << r.out;
  EXPECT_EQ(r.out.back(), ']');

  r = Run({"workers"});
  EXPECT_TRUE(r.out.starts_with("FAILED\nIncorrect Usage.\n\n")) << r.out;
  EXPECT_TRUE(r.failed);
}

TEST_F(WorkerCommands, WorkerGetShowsDetailsTheUpdateNoteAndTheError) {
  http.On("GET", "/v1/workers/w1", 200,
          R"({"id":"w1","state":"normal","status":"\tReady ","privateVlan":"p1",)"
          R"("isolation":"public","kubeVersion":"1.8.15","targetVersion":"1.9.7",)"
          R"("errorMessage":"  disk full"})");
  Result r = Run({"worker-get", "w1", "ignored"});
  // The status is trimmed of its tab and blank, but the error message keeps its leading blanks.
  // Fields missing from the reply show as "-".
  EXPECT_EQ(r.out,
            "Retrieving worker w1...\nOK\n"
            "ID:\t\tw1\nState:\t\tnormal\nStatus:\t\tReady\nPrivate VLAN:\tp1\n"
            "Public VLAN:\t-\nPrivate IP:\t-\nPublic IP:\t-\nHardware:\tpublic\n"
            "Version:\t1.8.15* (1.9.7 latest)\nDetails:\t  disk full\n"
            "\n* Run worker-update to update to version 1.9.7. For update steps and Kubernetes "
            "version notes, see the docs: " +
                WorkerUpdateLink() + "\n\n");

  // The ID is escaped as a single path segment: "/" becomes %2F and "?" becomes %3F. Unescaped,
  // they would change the path and begin a query.
  http.On("GET", "/v1/workers/w%2F..%3F", 404, kIncident);
  r = Run({"worker-get", "--json", "w/..?"});
  // With --json the "Retrieving" line is left out, but an error is still printed as plain text.
  EXPECT_EQ(r.out, "FAILED\n\nThe worker could not be found. (E0008)\nIncident ID: i-7\n");
  EXPECT_TRUE(r.failed);
}

TEST_F(WorkerCommands, ActionsNeedAClusterAndAWorkerBeforeAsking) {
  for (const char* command : {"worker-rm", "worker-reboot", "worker-reload", "worker-update"}) {
    // A "y" is waiting as input, yet no question appears in the output: the argument check comes
    // first.
    Result r = Run({command, "c1"}, "y\n");
    EXPECT_TRUE(r.out.starts_with("FAILED\nIncorrect Usage.\n\n")) << command << r.out;
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(WorkerCommands, RebootAsksOnceThenRebootsInOrder) {
  http.On("PUT", "/v1/clusters/c1/workers/W1", 204, "");
  http.On("PUT", "/v1/clusters/c1/workers/W2", 204, "");
  Result r = Run({"worker-reboot", "c1", "W1", "W2"}, "yes\n");
  // One question covers all the workers, and the answer read is echoed after the prompt.
  EXPECT_EQ(r.out,
            "Reboot workers? [W1 W2] (Y/N)> yes\nRebooting W1...\nOK\nRebooting W2...\nOK\n");
  EXPECT_EQ(Bodies(), (std::vector<std::string>{
                          R"(PUT https://tq.test/v1/clusters/c1/workers/W1 {"action":"os_reboot"})",
                          R"(PUT https://tq.test/v1/clusters/c1/workers/W2 {"action":"os_reboot"})",
                      }));

  // Cleared so that at(0) below is the request of the second run.
  http.requests.clear();
  http.On("PUT", "/v1/clusters/c1/workers/W1", 204, "");
  r = Run({"worker-reboot", "--hard", "-f", "c1", "W1"});
  EXPECT_EQ(r.out, "Rebooting W1...\nOK\n");
  EXPECT_EQ(http.requests.at(0).body, R"({"action":"power_cycle"})");
}

TEST_F(WorkerCommands, AnythingButYesCancelsWithoutARequest) {
  struct Case {
    const char* input;
    // What appears after the prompt. A "y" without a line end is not echoed and does not count as
    // a yes, and of several lines only the first is read, so the "y" after "sure" has no effect.
    const char* echoed;
  } cases[] = {{"n\n", "n\n"}, {"\n", "\n"}, {"", ""}, {"y", ""}, {"sure\ny\n", "sure\n"}};
  for (const Case& c : cases) {
    Result r = Run({"worker-rm", "c1", "w1"}, c.input);
    EXPECT_EQ(r.out, std::string("Remove worker? [w1] (Y/N)> ") + c.echoed +
                         "FAILED\nOperation cancelled\n\n")
        << c.input;
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
}

// There is no rollback: w1 stays removed, w2 reports its error and w3 is never asked for, which
// leaves two requests.
TEST_F(WorkerCommands, AFailureStopsAtThatWorkerAndKeepsTheOnesBefore) {
  http.On("DELETE", "/v1/clusters/c1/workers/w1", 204, "");
  http.On("DELETE", "/v1/clusters/c1/workers/w2", 404, kIncident);
  Result r = Run({"worker-rm", "-f", "c1", "w1", "w2", "w3"});
  EXPECT_EQ(r.out,
            "Removing w1...\nOK\nRemoving w2...\nFAILED\n\nThe worker could not be found. "
            "(E0008)\nIncident ID: i-7\n");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(http.requests.size(), 2u);
}

TEST_F(WorkerCommands, ReloadSendsTheReloadAction) {
  http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
  // A capital Y is accepted as well.
  Result r = Run({"worker-reload", "c1", "w1"}, "Y\n");
  EXPECT_EQ(r.out, "Reload worker? [w1] (Y/N)> Y\nReloading w1...\nOK\n");
  EXPECT_EQ(http.requests.at(0).body, R"({"action":"reload"})");
}

TEST_F(WorkerCommands, UpdateReadsTheTargetForItsQuestionUnlessForced) {
  // Only the first worker is read. Its target version stands in the question for all of them, so
  // w2 needs no GET answer.
  http.On("GET", "/v1/workers/w1", 200, R"({"id":"w1","targetVersion":"1.9.7"})");
  http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
  http.On("PUT", "/v1/clusters/c1/workers/w2", 204, "");
  Result r = Run({"worker-update", "c1", "w1", "w2"}, "y\n");
  EXPECT_EQ(r.out,
            "Updating the worker node version can cause downtime for your apps and services. "
            "During the update, all pods might be rescheduled onto other worker nodes and data is "
            "deleted if not stored outside the pod. To avoid downtime, ensure that you have "
            "enough worker nodes to handle your workload while the selected worker nodes are "
            "updating.\n\nYou might need to change your YAML files for deployments before "
            "updating. Review the docs for details: " +
                WorkerUpdateLink() +
                "\n\nAre you sure you want to update your worker node [w1 w2] to 1.9.7? (Y/N)> y\n"
                "Updating worker w1...\nOK\nUpdating worker w2...\nOK\n");
  // Request 0 is the GET for the question, so the first update is request 1.
  EXPECT_EQ(http.requests.at(1).body, R"({"action":"update"})");

  http.requests.clear();
  http.On("PUT", "/v1/clusters/c1/workers/w1", 204, "");
  r = Run({"worker-update", "-f", "c1", "w1"});
  EXPECT_EQ(r.out, "Updating worker w1...\nOK\n");
  // With -f there is no question, so the GET that supplies its version is skipped too.
  EXPECT_EQ(http.requests.size(), 1u);

  // The question is never reached when the worker cannot be read.
  http.On("GET", "/v1/workers/w9", 404, kIncident);
  r = Run({"worker-update", "c1", "w9"}, "y\n");
  EXPECT_EQ(r.out, "FAILED\n\nThe worker could not be found. (E0008)\nIncident ID: i-7\n");
}

class WorkerAdd : public WorkerCommands {
 protected:
  // Each test writes its own directory: ctest runs these cases side by side.
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string File(const std::string& text) {
    if (dir_.empty()) dir_ = test::MakeTempDir("worker_add_test");
    std::string path = dir_ + "/config.yml";
    test::WriteFile(path, text);
    return path;
  }
  std::string dir_;
};

TEST_F(WorkerAdd, DefaultsToOneSharedWorker) {
  http.On("POST", "/v1/clusters/c1/workers", 204, "");
  // The blanks around the cluster name are trimmed before it goes into the path.
  Result r = Run({"worker-add", "--cluster", " c1 "});
  EXPECT_EQ(r.out, "Number of workers was not specified. Using default: 1.\nOK\n");
  EXPECT_EQ(http.requests.at(0).body,
            R"({"machineType":"","privateVlan":"","publicVlan":"","isolation":"public",)"
            R"("workerNum":1,"prefix":""})");
}

TEST_F(WorkerAdd, FlagsWinOverTheFileAndANameIsACluster) {
  std::string path = File(
      "name: fromname\nmachine-type: u1c.2x4\nprivate-vlan: p1\npublic-vlan: v1\n"
      "hardware: Dedicated\nworkerNum: 3\nlocation: dal10\n");
  http.On("POST", "/v1/clusters/fromname/workers", 204, "");
  http.On("POST", "/v1/clusters/c2/workers", 204, "");
  Result r = Run({"worker-add", "--file", path});
  EXPECT_EQ(r.out, "OK\n");
  // The file's name serves as the cluster when no flag gives one, and "Dedicated" is sent as
  // private isolation. The location is read without complaint but is not part of the body.
  EXPECT_EQ(http.requests.at(0).body,
            R"({"machineType":"u1c.2x4","privateVlan":"p1","publicVlan":"v1",)"
            R"("isolation":"private","workerNum":3,"prefix":""})");

  r = Run({"worker-add", "--file", path, "--cluster", "c2", "--workers", "2", "--hardware",
           "SHARED", "--public-vlan", "v9"});
  EXPECT_EQ(r.out, "OK\n");
  // Only the values given as flags change; the machine type and private VLAN still come from the
  // file. SHARED becomes public, so the case of the hardware type does not matter.
  EXPECT_EQ(http.requests.at(1).body,
            R"({"machineType":"u1c.2x4","privateVlan":"p1","publicVlan":"v9",)"
            R"("isolation":"public","workerNum":2,"prefix":""})");
}

TEST_F(WorkerAdd, FailuresBeforeAnyRequest) {
  Result r = Run({"worker-add", "--workers", "2", "--cluster", "c1", "--hardware", "Metal%s"});
  EXPECT_EQ(r.out,
            "Hardware type incorrect: Metal%s\nFAILED\nHardware type: dedicated or shared.\n\n");
  EXPECT_TRUE(r.failed);

  r = Run({"worker-add", "--workers", "2"});
  EXPECT_TRUE(r.out.starts_with("Cluster name or id is required.\nFAILED\nIncorrect Usage.\n\n"))
      << r.out;

  r = Run({"worker-add", "--file", ::testing::TempDir() + "no-such-file.yml"});
  EXPECT_TRUE(r.out.starts_with("FAILED\nopen ")) << r.out;

  const std::string file = File("workerNum: many\n");
  r = Run({"worker-add", "--file", file});
  EXPECT_EQ(r.out, "FAILED\n" + sdk::configuration::ShownPath(file) +
                       ": yaml: line 1: cannot read \"many\" as an integer for \"workerNum\"\n\n");
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(WorkerAdd, DedicatedAccountsAlwaysGetPrivateHardwareAndNoVLANs) {
  context.fake_config()->data["api-is-dedicated"] = "true";
  http.On("POST", "/v1/clusters/c1/workers", 204, "");
  // Neither option has an effect here: "bogus" is not checked against the hardware types, which
  // would fail on an ordinary account, and the VLAN v1 is sent as an empty string.
  Result r = Run({"worker-add", "--cluster", "c1", "--workers", "2", "--hardware", "bogus",
                  "--public-vlan", "v1"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(http.requests.at(0).body,
            R"({"machineType":"","privateVlan":"","publicVlan":"","isolation":"private",)"
            R"("workerNum":2,"prefix":""})");
}

}  // namespace
}  // namespace tq::plugin::commands::worker
