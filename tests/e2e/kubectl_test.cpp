// cluster-config as kubectl users rely on it: every stored form lets the real kubectl reach
// the emulator's cluster, and --merge adds clusters to kubectl's own configuration file,
// under kubectl's lock, without harming what the file already holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

constexpr char kOtherCluster[] = "cluster-00002";

// A user's configuration from before: one unrelated context, a comment and preferences.
constexpr char kUnrelated[] = R"(# written by hand
apiVersion: v1
kind: Config
clusters:
- name: elsewhere
  cluster:
    server: https://elsewhere.example:6443
    insecure-skip-tls-verify: true
users:
- name: elsewhere-user
  user:
    token: "0123456789"
contexts:
- name: elsewhere
  context: {cluster: elsewhere, user: elsewhere-user, namespace: apps}
current-context: elsewhere
preferences:
  colors: true
)";

class Kubectl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(/*tls=*/true), "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(
        session_.emulator().Control("POST", "seed", Json{{"clusters", 2}, {"workers", 2}}).status,
        201);
    home_ = session_.home() + "/user";
    fs::create_directories(home_);
    kube_config_ = home_ + "/.kube/config";
  }

  // Skips a test that needs kubectl where it is missing (scripts/setup.sh installs it).
  bool HaveKubectl() {
    kubectl_ = FindOnPath("kubectl");
    return !kubectl_.empty();
  }

  // The user's environment: the test's home, and KUBECONFIG unless `env` sets it.
  std::map<std::string, std::string> UserEnv(std::map<std::string, std::string> env) const {
    env.emplace("HOME", home_);
    env.emplace("KUBECONFIG", "");
    return env;
  }

  ProcessResult Tq(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env = {}) const {
    return session_.Run(args, UserEnv(env));
  }

  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}) const {
    return session_.RunProgram(kubectl_, args, UserEnv(env), "", 60);
  }

  // What `cluster-config CLUSTER FLAGS --export` stored.
  std::string Stored(const std::string& cluster, const std::vector<std::string>& flags) const {
    std::vector<std::string> line{"cluster-config", cluster, "--export"};
    line.insert(line.end(), flags.begin(), flags.end());
    ProcessResult r = Tq(line);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    const std::string prefix = "export KUBECONFIG=";
    EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    return r.out.size() > prefix.size()
               ? r.out.substr(prefix.size(), r.out.size() - 1 - prefix.size())
               : "";
  }

  // "name status version" for each of the cluster's workers, as `get nodes` should list them.
  std::vector<std::string> Workers(const std::string& cluster) const {
    ProcessResult r = Tq({"workers", cluster, "--json"});
    std::vector<std::string> rows;
    for (const Json& w : Json::parse(r.out, nullptr, false)) {
      rows.push_back(w["id"].get<std::string>() + " Ready v" + w["kubeVersion"].get<std::string>());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The NAME, STATUS and VERSION columns of a `kubectl get nodes` table.
  static std::vector<std::string> Nodes(const ProcessResult& r) {
    std::vector<std::string> rows;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("NAME ", 0), 0u) << r.out << r.err;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string name, status, roles, age, version;
      words >> name >> status >> roles >> age >> version;
      rows.push_back(name + " " + status + " " + version);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The named entry of one list of `kubectl config view -o json`.
  static Json Entry(const Json& view, const char* list, const std::string& name) {
    for (const Json& entry : view[list]) {
      if (entry["name"] == name) return entry;
    }
    return nullptr;
  }

  // Makes `context` kubectl's current one; returns what the next command needs besides.
  // Debian's kubectl 1.20 (kubernetes-client) crashes whenever it writes a configuration
  // that holds a non-empty map, such as an oidc user's settings, and leaves its lock
  // behind: with it the switch is made for the next command alone.
  std::vector<std::string> UseContext(const std::string& context) const {
    ProcessResult r = Run({"config", "use-context", context});
    if (r.exit_status == 0) {
      EXPECT_EQ(r.out, "Switched to context \"" + context + "\".\n");
      return {};
    }
    EXPECT_NE(r.err.find("fatal error: fault"), std::string::npos) << r.err;
    fs::remove(kube_config_ + ".lock");
    std::cout << "[   NOTE   ] this kubectl crashes writing its configuration; the switch is "
                 "made with --context\n";
    return {"--context", context};
  }

  std::string Merged(const std::string& cluster, const std::string& context) const {
    return "OK\nThe configuration for " + cluster + " was added to " + kube_config_ +
           ".\nThe current context is now " + context + ".\n";
  }

  EmulatorSession session_;
  std::string home_;
  std::string kube_config_;
  std::string kubectl_;
};

TEST_F(Kubectl, EveryStoredFormReachesItsClusterAndNoOther) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed";
  const std::string other_master =
      Json::parse(Tq({"cluster-get", kOtherCluster, "--json"}).out, nullptr, false)["serverURL"];
  const std::vector<std::string> workers = Workers(kCluster);
  ASSERT_EQ(workers.size(), 2u);
  // The other cluster gets its authority with its first configuration.
  Stored(kOtherCluster, {"--admin"});
  for (const std::vector<std::string>& flags :
       std::vector<std::vector<std::string>>{{}, {"--yaml"}, {"--admin"}, {"--admin", "--yaml"}}) {
    const std::string form =
        flags.empty() ? "archive" : flags[0] + (flags.size() > 1 ? flags[1] : "");
    const std::string stored = Stored(kCluster, flags);
    ProcessResult r = Run({"--kubeconfig", stored, "get", "nodes"});
    EXPECT_EQ(r.exit_status, 0) << form << r.err;
    EXPECT_EQ(Nodes(r), workers) << form;

    // Its credentials open no other cluster.
    r = Run({"--kubeconfig", stored, "--server", other_master, "get", "nodes"});
    EXPECT_EQ(r.exit_status, 1) << form << r.out;
    EXPECT_NE(r.err.find("You must be logged in to the server"), std::string::npos) << r.err;
  }

  const std::string stored = Stored(kCluster, {});
  ProcessResult r = Run({"--kubeconfig", stored, "version"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Newer kubectl prints "Server Version: v1.9.7", older prints the version record.
  EXPECT_NE(r.out.find("v1.9.7", r.out.find("Server Version: ")), std::string::npos) << r.out;
  r = Run({"--kubeconfig", stored, "get", "namespaces", "-o", "name"});
  EXPECT_EQ(r.out,
            "namespace/default\nnamespace/kube-node-lease\nnamespace/kube-public\n"
            "namespace/kube-system\n");
  r = Run({"--kubeconfig", stored, "get", "pods", "-A"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("NAMESPACE     NAME ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;  // DNS and two agents
}

TEST_F(Kubectl, MergedClustersSitBesideTheUsersOwnContext) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed";
  fs::create_directories(home_ + "/.kube");
  WriteFile(kube_config_, kUnrelated);
  fs::permissions(kube_config_, fs::perms(0640));
  ProcessResult before = Run({"config", "view", "-o", "json"});
  ASSERT_EQ(before.exit_status, 0) << before.err;

  ProcessResult r = Tq({"cluster-config", kCluster, "--merge"});
  EXPECT_EQ(r.out, Merged(kCluster, kCluster));
  EXPECT_EQ(r.exit_status, 0);
  r = Tq({"cluster-config", kOtherCluster, "--merge", "--admin"});
  EXPECT_EQ(r.out, Merged(kOtherCluster, std::string(kOtherCluster) + "-admin"));

  r = Run({"config", "get-contexts", "-o", "name"});
  EXPECT_EQ(r.out, "cluster-00001\ncluster-00002-admin\nelsewhere\n");
  EXPECT_EQ(Nodes(Run({"get", "nodes"})), Workers(kOtherCluster));
  std::vector<std::string> get_nodes = UseContext(kCluster);
  get_nodes.insert(get_nodes.end(), {"get", "nodes"});
  EXPECT_EQ(Nodes(Run(get_nodes)), Workers(kCluster));

  // Merging again replaces the cluster's entries and switches back to it.
  r = Tq({"cluster-config", kOtherCluster, "--admin", "--merge"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_EQ(Run({"config", "get-contexts", "-o", "name"}).out,
            "cluster-00001\ncluster-00002-admin\nelsewhere\n");
  EXPECT_EQ(Run({"config", "current-context"}).out, "cluster-00002-admin\n");

  Json was = Json::parse(before.out), now = Json::parse(Run({"config", "view", "-o", "json"}).out);
  EXPECT_EQ(Entry(now, "clusters", "elsewhere"), Entry(was, "clusters", "elsewhere"));
  EXPECT_EQ(Entry(now, "users", "elsewhere-user"), Entry(was, "users", "elsewhere-user"));
  EXPECT_EQ(Entry(now, "contexts", "elsewhere"), Entry(was, "contexts", "elsewhere"));
  EXPECT_EQ(now["preferences"], was["preferences"]);
  EXPECT_EQ(Mode(kube_config_), 0640u);
  EXPECT_FALSE(fs::exists(kube_config_ + ".lock"));
}

TEST_F(Kubectl, KubeconfigChoosesTheFileAsKubectlDoes) {
  const std::string a = home_ + "/new/a", b = home_ + "/b";
  WriteFile(b, kUnrelated);
  struct Case {
    std::string kubeconfig;
    std::string target;
  } cases[] = {
      {a + ":" + b, b},  // the first that exists
      {a, a},            // the only one, made with its directory
      {a + ":" + b, a},  // now it exists
  };
  for (const Case& c : cases) {
    ProcessResult r = Tq({"cluster-config", kCluster, "--merge"}, {{"KUBECONFIG", c.kubeconfig}});
    EXPECT_EQ(r.out, "OK\nThe configuration for cluster-00001 was added to " + c.target +
                         ".\nThe current context is now cluster-00001.\n");
    EXPECT_NE(ReadFile(c.target).find("current-context: cluster-00001\n"), std::string::npos);
  }
  EXPECT_EQ(Mode(a), 0600u);
  EXPECT_EQ(Mode(home_ + "/new"), 0700u);
  EXPECT_FALSE(fs::exists(kube_config_));

  if (!HaveKubectl()) return;
  const std::map<std::string, std::string> both = {{"KUBECONFIG", a + ":" + b}};
  EXPECT_EQ(Nodes(Run({"get", "nodes"}, both)), Workers(kCluster));
  EXPECT_EQ(Run({"config", "get-contexts", "-o", "name"}, both).out, "cluster-00001\nelsewhere\n");
}

TEST_F(Kubectl, WaitsForKubectlsLockAndGivesUpAfterTenSeconds) {
  const std::string lock = kube_config_ + ".lock";
  fs::create_directories(home_ + "/.kube");
  WriteFile(kube_config_, kUnrelated);
  WriteFile(lock, "");

  ProcessResult r = Tq({"cluster-config", kCluster, "--merge"});
  EXPECT_EQ(r.out,
            "FAILED\nThe kubectl configuration file is locked: " + lock +
                " was not released within 10 seconds. If no kubectl is running, remove it.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(ReadFile(kube_config_), kUnrelated);
  EXPECT_TRUE(fs::exists(lock)) << "another program's lock stays";

  // A lock let go meanwhile is taken, and removed again afterwards.
  r = session_.RunProgram(
      "sh",
      {"-c", R"((sleep 1; rm -f "$1") & exec "$TQ" cluster-config "$2" --merge)", "sh", lock,
       kCluster},
      UserEnv({}), "", 60);
  EXPECT_EQ(r.out, Merged(kCluster, kCluster));
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(Kubectl, ATargetThatIsNotAKubectlConfigurationIsLeftByteForByte) {
  struct Case {
    const char* text;
    std::string reason;
  } cases[] = {
      {"clusters: [elsewhere\n", "line 2: end of sequence flow not found"},
      {"- just\n- a list\n", "line 1: the file is not a YAML mapping"},
      {"apiVersion: v1\nkind: Secret\ndata: {}\n",
       "line 2: its kind is \"Secret\", not \"Config\""},
      {"# mine\nusers: {me: {token: t}}\n", "line 2: users is not a list"},
  };
  fs::create_directories(home_ + "/.kube");
  for (const Case& c : cases) {
    WriteFile(kube_config_, c.text);
    ProcessResult r = Tq({"cluster-config", kCluster, "--merge"});
    EXPECT_EQ(r.out, "FAILED\n" + kube_config_ +
                         " is not a kubectl configuration file: " + c.reason + "\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(ReadFile(kube_config_), c.text);
    EXPECT_EQ(Tree(home_ + "/.kube"), std::vector<std::string>{"config"}) << "nothing left";
  }
  fs::remove(kube_config_);
  fs::create_directory(kube_config_);
  ProcessResult r = Tq({"cluster-config", kCluster, "--merge"});
  EXPECT_EQ(r.out, "FAILED\n" + kube_config_ + " is not a regular file\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(Kubectl, MergeWithExportFailsBeforeTheDownload) {
  ProcessResult r = Tq({"cluster-config", kCluster, "--merge", "--export"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "FAILED\nThe flags --merge and --export cannot be used together.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  Json requests =
      session_.emulator().Control("GET", "requests?path=/v1/clusters/cluster-00001/config").json();
  EXPECT_TRUE(requests["requests"].empty()) << requests.dump();
  EXPECT_FALSE(fs::exists(home_ + "/.kube"));
}

}  // namespace
}  // namespace tq::test
