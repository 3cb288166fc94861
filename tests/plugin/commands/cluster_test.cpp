#include "plugin/commands/cluster/cluster.h"

#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands::cluster {
namespace {

TEST(IsOutdated, ComparesTheTargetAsASubstringOfTheMasterVersion) {
  // The search goes one way, target inside master: "1.9.7" is found in "1.9.7_1502", but
  // "1.9.7_1502" is not found in "1.9.7", so that last case is outdated. An empty target is a
  // substring of anything and so never counts as outdated.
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
  // Undoes the account that SetUp stored. No reply is stubbed, so the login check has to end the
  // command before it sends a request.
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
  // With -s the headings are blank but still padded. The first six columns take 6+5+9+14+4+8 = 46
  // characters, and the empty last heading adds just its three-space gap, which makes 49. The age
  // comes from the fixture's clock: 09:30 to 12:00 is 2.5 hours, shown as 2.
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

// A large listing is decoded the quick way; its output and its errors must be those of a
// small one.
TEST_F(ClusterCommands, LargeListingsReadAsSmallOnes) {
  auto listing = [](int count, const std::string& last) {
    std::string body = "[";
    for (int i = 0; i < count; ++i) {
      std::string n = std::to_string(i);
      body += R"({"id":"id)" + n + R"(","name":"c)" + n + R"(","state":"normal",)" +
              R"("createdDate":"2017-08-01T09:30:00+0000","workerCount":)" + n +
              R"(,"dataCenter":"dal10","masterKubeVersion":"1.9.7","addons":[{"name":"a",)" +
              R"("enabled":true}],"unknown":{"x":[1,2]}},)";
    }
    return body + last + "]";
  };
  const std::string small = listing(1, "null");
  const std::string large = listing(1000, "null");
  // Texts with escapes, which the listing's records view once unescaped.
  const std::string escaped = listing(
      1000, R"({"name":"\u00e9 \"q\" \\ \/ \t","id":"\ud83d\ude00 <&>","state":"a\u0000b"})");
  ASSERT_GT(large.size(), 100000u);
  for (const std::string& body : {small, large, escaped}) {
    http.On("GET", "/v1/clusters", 200, body, 2);
    std::string table = Run({"clusters", "-s"}).out;
    // The escaped texts widen the columns.
    const char* row = body == small   ? "\nc0 "
                      : body == large ? "\nc999   id999   normal   2 hours ago   999 "
                                      : "\nc999 ";
    EXPECT_NE(table.find(row), std::string::npos) << body.size();
    Json value = Json::parse(body);
    model::Clusters clusters;
    ASSERT_FALSE(model::FromJSON(value, &clusters));
    EXPECT_EQ(Run({"clusters", "--json"}).out, EncodeJSONIndent(model::ToJSON(clusters), "    "));
  }

  for (const char* bad : {R"({"workerCount":"3"})", "[]"}) {
    http.On("GET", "/v1/clusters", 200, listing(1, bad));
    std::string want = Run({"clusters"}).out;
    EXPECT_NE(want.find("json: cannot unmarshal "), std::string::npos) << want;
    http.On("GET", "/v1/clusters", 200, listing(1000, bad));
    EXPECT_EQ(Run({"clusters"}).out, want) << bad;
  }
  // A key given twice: the last value counts.
  http.On("GET", "/v1/clusters", 200, listing(1000, R"({"name":"a","name":"b"})"));
  std::string out = Run({"clusters", "-s"}).out;
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1, 2), "b ");
}

TEST_F(ClusterCommands, ServiceErrorEndsWithTheIncident) {
  // The query string is part of the stubbed address. The progress line is printed before the
  // request, so it stays in the output ahead of the failure.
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
