#include "plugin/commands/cluster.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "support/fake_context.h"
#include "support/http_server.h"

namespace tq::plugin::commands {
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

class ClusterHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    context_.account.GUID = "acc-1";
    context_.iam_token = "Bearer not-a-jwt";
    context_.fake_config()->data["api-is-dedicated"] = "false";
  }

  // Runs `name` with the switches given and the arguments; returns what was printed and
  // whether the command stopped.
  std::string Run(const std::string& name, std::map<std::string, std::string> values,
                  std::vector<std::string> args, bool* stopped) {
    sdk::cli::Command command;
    command.name = name;
    for (const char* flag : {"json", "s", "showResources"}) {
      command.flags.push_back({flag, sdk::cli::FlagKind::kSwitch, ""});
    }
    sdk::cli::Context c(command, std::move(values), std::move(args));
    std::istringstream in;
    std::ostringstream out;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    *stopped = false;
    try {
      Cluster(*ui, context_).Run(c);
    } catch (const sdk::plugin::CommandStop&) {
      *stopped = true;
    }
    return out.str();
  }

  test::FakeContext context_;
};

TEST_F(ClusterHandler, EveryCommandNeedsALogin) {
  context_.account.GUID = "";
  bool stopped = false;
  EXPECT_EQ(Run("clusters", {}, {}, &stopped),
            "FAILED\nThe client is not yet configured. Run `cv login`.\n\n");
  EXPECT_TRUE(stopped);
}

TEST_F(ClusterHandler, ClustersAndKubeVersionsReadTheServiceOverLoopback) {
  test::HTTPServer server;
  std::vector<std::string> paths;
  server.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    paths.push_back(req.path);
    if (req.path == "/v1/clusters") {
      res.set_content(
          R"([{"id":"x1","name":"one","state":"normal","createdDate":"soon","workerCount":0,)"
          R"("dataCenter":"dal10","masterKubeVersion":"1.8.15","targetVersion":"1.9.7"}])",
          "application/json");
    } else if (req.path == "/v1/kube-versions") {
      res.set_content(R"([{"major":1,"minor":9,"patch":7,"default":true}])", "application/json");
    } else {
      res.status = 404;
    }
  });
  server.Start();
  context_.fake_config()->data["api-tq-endpoint"] = server.URL();

  bool stopped = false;
  EXPECT_EQ(Run("clusters", {{"s", "true"}}, {"ignored"}, &stopped),
            std::string(42, ' ') + "\n" +
                "one   x1   normal   soon   0   dal10   1.8.15*   \n"
                "\n"
                "* Run cluster-update to update to version 1.9.7. For update steps and Kubernetes "
                "version notes, see the docs: " +
                ClusterUpdateLink() + "\n\n");
  EXPECT_FALSE(stopped);
  EXPECT_EQ(Run("kube-versions", {}, {}, &stopped), "OK\nVersion   \n1.9.7 (default)   \n");
  EXPECT_EQ(Run("kube-versions", {{"json", "true"}}, {}, &stopped),
            "[\n    {\n        \"major\": 1,\n        \"minor\": 9,\n        \"patch\": 7,\n"
            "        \"default\": true\n    }\n]");
  // A command this handler does not serve does nothing.
  EXPECT_EQ(Run("workers", {}, {}, &stopped), "");
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/v1/clusters", "/v1/kube-versions", "/v1/kube-versions"}));
}

}  // namespace
}  // namespace tq::plugin::commands
