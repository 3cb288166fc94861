#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "plugin/commands/cluster/cluster.h"
#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/zip_writer.h"

namespace tq::plugin::commands::cluster {
namespace {

TEST(KubeconfigLine, WindowsAndPosixForms) {
  struct Case {
    const char* path;
    const char* os;
    bool shell;
    const char* line;
  } cases[] = {
      {"C:/Users/jo/.corvel/plugins/tessaro/clusters/c1/kube-config-c1.yml", "windows", false,
       "SET KUBECONFIG=C:\\Users\\jo\\.corvel\\plugins\\tessaro\\clusters\\c1\\kube-config-c1.yml"},
      {"C:\\Users\\jo\\.corvel\\plugins\\tessaro/clusters/c1/kube-config-c1.yml", "windows", true,
       "export KUBECONFIG=/C/Users/jo/.corvel/plugins/tessaro/clusters/c1/kube-config-c1.yml"},
      {"C:\\Users\\Jo Doe\\.corvel\\clusters/c1/k.yml", "windows", false,
       "SET KUBECONFIG=\"C:\\Users\\Jo Doe\\.corvel\\clusters\\c1\\k.yml\""},
      {"C:\\Users\\Jo Doe\\.corvel\\clusters/c1/k.yml", "windows", true,
       "export KUBECONFIG=/\"C/Users/Jo Doe/.corvel/clusters/c1/k.yml\""},
      // Repeated separators, "." and ".." are resolved; ".." stops at the root.
      {"D:\\a\\\\b\\.\\..\\c//k.yml", "windows", false, "SET KUBECONFIG=D:\\a\\c\\k.yml"},
      {"C:\\..\\k.yml", "windows", false, "SET KUBECONFIG=C:\\k.yml"},
      {"\\\\server\\share\\x\\..\\k.yml", "windows", false,
       "SET KUBECONFIG=\\\\server\\share\\k.yml"},
      {"/home/jo/.corvel/plugins/tessaro/clusters/c1/k.yml", "linux", false,
       "export KUBECONFIG=/home/jo/.corvel/plugins/tessaro/clusters/c1/k.yml"},
      {"/home/jo//x/./../clusters/c1/k.yml", "linux", true,
       "export KUBECONFIG=/home/jo/clusters/c1/k.yml"},
      {"/home/Jo Doe/clusters/c1/k.yml", "linux", true,
       "export KUBECONFIG=\"/home/Jo Doe/clusters/c1/k.yml\""},
      {"/Users/jo/clusters/c:1/k.yml", "darwin", false,
       "export KUBECONFIG=/Users/jo/clusters/c:1/k.yml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KubeconfigLine(c.path, c.os, c.shell), c.line) << c.path << " " << c.os;
  }
  EXPECT_EQ(BuildOS(), "linux");
}

class ClusterConfigCommand : public test::CommandTest {
 protected:
  void SetUp() override {
    test::CommandTest::SetUp();
    char dir_template[] = "/tmp/cluster config-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    root = dir_template;
    context.plugin_directory = root + "/tessaro";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  static std::string Archive() {
    return test::MakeZip({{"kubeConfig-c1/kube-config-c1.yml", "apiVersion: v1\n"},
                          {"kubeConfig-c1/ca.pem", "PEM"}});
  }

  std::string root;
};

TEST_F(ClusterConfigCommand, PrintsTheSuccessAndTheQuotedExportLine) {
  http.On("GET", "/v1/clusters/c1/config", 200, Archive());
  Result r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out,
            "OK\nThe configuration for c1 was downloaded successfully. Export environment "
            "variables to start using Kubernetes.\n\nexport KUBECONFIG=\"" +
                root + "/tessaro/clusters/c1/kube-config-c1.yml\"\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(ClusterConfigCommand, ExportPrintsOnlyTheLineForEachForm) {
  struct Case {
    std::vector<std::string> flags;
    const char* path;
    std::string body;
    const char* stored;
  } cases[] = {
      {{}, "/v1/clusters/c1/config", Archive(), "c1/kube-config-c1.yml"},
      {{"--admin"}, "/v1/clusters/c1/config/admin", Archive(), "c1-admin/kube-config-c1.yml"},
      {{"--yaml"}, "/v1/clusters/c1/config?format=yaml", "y", "c1/kube-config-c1.yml"},
      {{"--yaml", "--admin"},
       "/v1/clusters/c1/config/admin?format=yaml",
       "y",
       "c1-admin/kube-config-c1.yml"},
  };
  for (const Case& c : cases) {
    http.On("GET", c.path, 200, c.body);
    std::vector<std::string> line{"cluster-config", "c1", "--export"};
    line.insert(line.end(), c.flags.begin(), c.flags.end());
    Result r = Run(line);
    EXPECT_EQ(r.out, "export KUBECONFIG=\"" + root + "/tessaro/clusters/" + c.stored + "\"\n");
  }
}

TEST_F(ClusterConfigCommand, FailuresPrintTheirText) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "FAILED\nCluster name or id is required.\n\n"},
      {{".."},
       "FAILED\nThe cluster name or ID \"..\" cannot be used as the name of its configuration "
       "directory.\n\n"},
      {{"a/b", "--yaml"},
       "FAILED\nThe cluster name or ID \"a/b\" cannot be used as the name of its configuration "
       "directory.\n\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> line{"cluster-config"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    Result r = Run(line);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
  EXPECT_FALSE(std::filesystem::exists(root + "/tessaro"));

  http.On("GET", "/v1/clusters/c1/config", 401, "Unauthorized");
  Result r = Run({"cluster-config", "c1", "--export"});
  EXPECT_EQ(r.out, "FAILED\nUnauthorized\n\n");
  http.On("GET", "/v1/clusters/c2/config?format=yaml", 404,
          R"({"incidentID":"i-3","code":"E0006","description":"Not found.","type":"x"})");
  r = Run({"cluster-config", "c2", "--yaml"});
  EXPECT_EQ(r.out, "FAILED\n\nNot found. (E0006)\nIncident ID: i-3\n");
}

}  // namespace
}  // namespace tq::plugin::commands::cluster
