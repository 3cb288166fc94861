/*
 * Checks cluster-rm and cluster-update, two commands that ask for confirmation before changing a
 * cluster. Each test scripts the HTTP replies, passes the user's answers as the second argument of
 * Run, and compares the output, the failed flag and the requests made. A removal first looks the
 * cluster up, because the reply decides whether the storage question is asked, and then sends its
 * DELETE. An update asks one question and sends a single PUT without any lookup.
 */
#include <gtest/gtest.h>

#include "plugin/commands/cluster/cluster.h"
#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands::cluster {
namespace {

// The prompt ends without a line break. An answer is echoed after it, but when input has ended the
// next text follows directly, as in "(Y/N)> FAILED".
constexpr char kStorageQuestion[] =
    "Do you want to delete the persistent storage for this cluster? If yes, the data cannot be "
    "recovered. If no, you can delete the persistent storage later in your Nuvari Cloud "
    "infrastructure account. (Y/N)> ";
// The two clusters differ only in isPaid: the storage question is asked for the paid one and
// skipped for the other.
constexpr char kPaid[] = R"({"id":"x1","name":"c1","isPaid":true})";
constexpr char kLite[] = R"({"id":"x1","name":"c1","isPaid":false})";

using ClusterRm = test::CommandTest;

TEST_F(ClusterRm, NeedsAClusterArgument) {
  Result r = Run({"cluster-rm"});
  EXPECT_EQ(r.out, "FAILED\nCluster name or id is required.\n\n");
  EXPECT_TRUE(r.failed);
}

TEST_F(ClusterRm, AnswersDecideStorageAndRemoval) {
  // "YES", "yes" and "y" count as a yes, and "nope" as a no. The -f flag skips both questions and
  // keeps the storage: it sends deleteResources=false even for a paid cluster.
  struct Case {
    const char* cluster;
    std::vector<std::string> flags;
    std::string input;
    std::string out;
    const char* storage;  // the removal request's choice; null when none is sent
  } cases[] = {
      {kPaid,
       {},
       "YES\ny\n",
       std::string(kStorageQuestion) + "YES\nRemove the cluster? [c1] (Y/N)> y\n" +
           "Removing cluster [c1], persistent storage...\nOK\n",
       "true"},
      {kPaid,
       {},
       "no\nyes\n",
       std::string(kStorageQuestion) + "no\nRemove the cluster? [c1] (Y/N)> yes\n" +
           "Removing cluster c1...\nOK\n",
       "false"},
      {kPaid, {"-f"}, "", "Removing cluster c1...\nOK\n", "false"},
      {kLite,
       {},
       "y\n",
       "Remove the cluster? [c1] (Y/N)> y\nRemoving cluster c1...\nOK\n",
       "false"},
      // Input that ends is a no; a yes to the storage does not stand for the removal.
      {kPaid,
       {},
       "y\n",
       std::string(kStorageQuestion) +
           "y\nRemove the cluster? [c1] (Y/N)> FAILED\nOperation cancelled\n\n",
       nullptr},
      {kLite,
       {},
       "nope\n",
       "Remove the cluster? [c1] (Y/N)> nope\nFAILED\nOperation cancelled\n\n",
       nullptr},
  };
  for (const Case& c : cases) {
    http.requests.clear();
    // Set for every case, since the lookup is made even with -f.
    http.On("GET", "/v1/clusters/c1?showResources=false", 200, c.cluster);
    // No removal reply is set for the cancelled cases, where the command must stop after the
    // lookup.
    if (c.storage)
      http.On("DELETE", std::string("/v1/clusters/c1?deleteResources=") + c.storage, 204, "");
    std::vector<std::string> line{"cluster-rm", "c1"};
    line.insert(line.end(), c.flags.begin(), c.flags.end());
    Result r = Run(line, c.input);
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.failed, c.storage == nullptr);
    // Two requests are the lookup and the removal; one means that the command was cancelled after
    // the lookup.
    EXPECT_EQ(http.requests.size(), c.storage ? 2u : 1u);
  }
}

TEST_F(ClusterRm, ServiceErrorOfTheLookupEndsBeforeAnyQuestion) {
  http.On("GET", "/v1/clusters/c9?showResources=false", 404,
          R"({"incidentID":"i-1","code":"E0006","description":"Not found.","type":"x"})");
  // Two yes answers are ready, yet the output has no question, so a failed lookup ends the command
  // before it asks.
  Result r = Run({"cluster-rm", "c9"}, "y\ny\n");
  EXPECT_EQ(r.out, "FAILED\n\nNot found. (E0006)\nIncident ID: i-1\n");
  EXPECT_TRUE(r.failed);
}

using ClusterUpdate = test::CommandTest;

// Builds the expected prompt. The address comes from ClusterUpdateLink(), so the test follows a
// change of the link without an edit. Without --kube-version the caller passes the words "the
// default version".
std::string UpdateQuestion(const std::string& cluster, const std::string& version) {
  return "During the update, you cannot access or change the cluster. Worker nodes, apps, and "
         "resources that have been deployed by the user are not modified and will continue to "
         "run.\n\nYou might need to change your YAML files for future deployments. Review the "
         "docs for details: " +
         ClusterUpdateLink() + ".\n\nAre you sure you want to update your Kubernetes API server " +
         cluster + " to " + version + "? (Y/N)> ";
}

TEST_F(ClusterUpdate, NeedsExactlyOneArgument) {
  // One argument too few and one too many get the same usage text.
  for (auto line : {std::vector<std::string>{"cluster-update"},
                    std::vector<std::string>{"cluster-update", "a", "b"}}) {
    Result r = Run(line);
    EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\nNAME:\n", 0), 0u) << r.out;
    EXPECT_TRUE(r.failed);
  }
}

TEST_F(ClusterUpdate, AsksThenSendsTheUpdate) {
  // -f skips the question but adds nothing to the body; the "force" key comes from --force-update.
  // With -s added, the progress line and OK disappear too. Without --kube-version the body has no
  // version key, although the prompt speaks of a default version.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    const char* body;  // null: no request
  } cases[] = {
      {{"c1"},
       "y\n",
       UpdateQuestion("c1", "the default version") + "y\nUpdating cluster c1...\nOK\n",
       R"({"action":"update"})"},
      {{"c1", "--kube-version", " 1.9 ", "--force-update"},
       "yes\n",
       UpdateQuestion("c1", "1.9") + "yes\nUpdating cluster c1...\nOK\n",
       R"({"action":"update","version":"1.9","force":true})"},
      {{"c1", "-f", "-s"}, "", "", R"({"action":"update"})"},
      {{"c1", "-f"}, "", "Updating cluster c1...\nOK\n", R"({"action":"update"})"},
      {{"c1"},
       "",
       UpdateQuestion("c1", "the default version") + "FAILED\nOperation cancelled\n\n",
       nullptr},
  };
  for (const Case& c : cases) {
    http.requests.clear();
    if (c.body) http.On("PUT", "/v1/clusters/c1", 204, "");
    std::vector<std::string> line{"cluster-update"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    Result r = Run(line, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.failed, c.body == nullptr);
    if (c.body) {
      // ASSERT stops the test here, so requests[0] is not read from an empty list.
      ASSERT_EQ(http.requests.size(), 1u);
      // Compared as raw text, so the order of the keys matters as well: action, version, force.
      EXPECT_EQ(http.requests[0].body, c.body);
    } else {
      EXPECT_TRUE(http.requests.empty());
    }
  }
}

TEST_F(ClusterUpdate, ServiceErrorShowsTheIncident) {
  // recoveryCLI is printed after the description, two spaces apart and before the code.
  http.On("PUT", "/v1/clusters/c1", 409,
          R"({"incidentID":"i-2","code":"E0100","description":"Busy.","type":"x",)"
          R"("recoveryCLI":"cv tq clusters"})");
  Result r = Run({"cluster-update", "c1", "-f"});
  EXPECT_EQ(r.out,
            "Updating cluster c1...\nFAILED\n\nBusy.  cv tq clusters (E0100)\nIncident ID: i-2\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::plugin::commands::cluster
