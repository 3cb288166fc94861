#include "plugin/commands/cluster/cluster.h"

#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands::cluster {
namespace {

TEST(IsOutdated, ComparesTheTargetAsASubstringOfTheMasterVersion) {
  struct Case {
    const char* master;
    const char* target;
    bool outdated;
  } cases[] = {
      {"1.9.7_1502", "1.9.7", false},  // build suffix
      {"1.9.7", "", false},            // no target
      {"", "", false},
      {"1.8.15_1504", "1.9.7", true},
      {"1.9.7", "1.9.7_1502", true},
  };
  for (const Case& c : cases) {
    model::Cluster cluster;
    cluster.master_version = c.master;
    cluster.target_version = c.target;
    EXPECT_EQ(IsOutdated(cluster), c.outdated) << c.master << " / " << c.target;
  }
  EXPECT_EQ(ClusterUpdateLink(),
            "https://docs.cloud.nuvari.com/docs/containers/tq_cluster.html#tq_cluster_update");
}

using ClusterCommands = test::CommandTest;

TEST_F(ClusterCommands, EveryCommandNeedsALogin) {
  context.account.GUID = "";
  Result r = Run({"clusters"});
  EXPECT_EQ(r.out, "FAILED\nThe client is not yet configured. Run `cv login`.\n\n");
  EXPECT_TRUE(r.failed);
}

TEST_F(ClusterCommands, ClustersListsWithBlankHeadingsAndTheUpdateNote) {
  http.On("GET", "/v1/clusters", 200,
          R"([{"id":"x1","name":"one","state":"normal","createdDate":"2017-08-01T09:30:00+0000",)"
          R"("workerCount":0,"dataCenter":"dal10","masterKubeVersion":"1.8.15",)"
          R"("targetVersion":"1.9.7"}])");
  Result r = Run({"clusters", "-s"});
  EXPECT_EQ(r.out, std::string(49, ' ') + "\n" +
                       "one   x1   normal   2 hours ago   0   dal10   1.8.15*   \n"
                       "\n"
                       "* Run cluster-update to update to version 1.9.7. For update steps and "
                       "Kubernetes version notes, see the docs: " +
                       ClusterUpdateLink() + "\n\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(ClusterCommands, KubeVersionsAsTableAndJSON) {
  http.On("GET", "/v1/kube-versions", 200, R"([{"major":1,"minor":9,"patch":7,"default":true}])",
          2);
  EXPECT_EQ(Run({"kube-versions"}).out, "OK\nVersion   \n1.9.7 (default)   \n");
  EXPECT_EQ(Run({"kube-versions", "--json"}).out,
            "[\n    {\n        \"major\": 1,\n        \"minor\": 9,\n        \"patch\": 7,\n"
            "        \"default\": true\n    }\n]");
}

TEST_F(ClusterCommands, ServiceErrorEndsWithTheIncident) {
  http.On("GET", "/v1/clusters/nope?showResources=false", 404,
          R"({"incidentID":"i-1","code":"E0006","description":"The cluster could not be found.",)"
          R"("type":"BadRequest"})");
  Result r = Run({"cluster-get", "nope"});
  EXPECT_EQ(r.out,
            "Retrieving cluster nope...\nFAILED\n\nThe cluster could not be found. (E0006)\n"
            "Incident ID: i-1\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::plugin::commands::cluster
