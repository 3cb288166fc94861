#include "plugin/resources/kubectl_config.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <set>
#include <string>

namespace tq::plugin::resources {
namespace {

KubectlEnvironment Posix(const char* kubeconfig, const char* home) {
  KubectlEnvironment env;
  env.kubeconfig = kubeconfig;
  env.home = home;
  return env;
}

KubectlEnvironment Windows(const char* kubeconfig, const char* home = "",
                           const char* home_drive = "", const char* home_path = "",
                           const char* user_profile = "") {
  KubectlEnvironment env{true, kubeconfig, home, home_drive, home_path, user_profile};
  return env;
}

// The file kubectl would write to, or "error: " and why there is none.
std::string Target(const KubectlEnvironment& env, const std::set<std::string>& existing = {}) {
  auto file =
      KubectlConfigFile(env, [&existing](const std::string& p) { return existing.count(p) > 0; });
  return file ? *file : "error: " + file.error().message;
}

TEST(KubectlConfigFile, FollowsKubeconfigThenTheHome) {
  struct Case {
    const char* what;
    KubectlEnvironment env;
    std::set<std::string> existing;
    std::string file;
  } cases[] = {
      {"home", Posix("", "/home/jo"), {}, "/home/jo/.kube/config"},
      {"home with a slash", Posix("", "/home/jo/"), {}, "/home/jo/.kube/config"},
      {"one file, missing", Posix("/k/a", "/home/jo"), {}, "/k/a"},
      {"empty entries", Posix("::/k/a:", "/home/jo"), {}, "/k/a"},
      {"two, none exists", Posix("/k/a:/k/b", "/home/jo"), {}, "/k/b"},
      {"two, the second exists", Posix("/k/a:/k/b", "/home/jo"), {"/k/b"}, "/k/b"},
      {"two, both exist", Posix("/k/a:/k/b", "/home/jo"), {"/k/a", "/k/b"}, "/k/a"},
      {"the same twice", Posix("/k/a:/k/a", ""), {}, "/k/a"},
      {"no home",
       Posix("", ""),
       {},
       "error: No home directory is known for the kubectl "
       "configuration file: set HOME or KUBECONFIG."},
      {"windows list", Windows("C:\\a;C:\\b", ""), {"C:\\b"}, "C:\\b"},
      {"windows: a colon is no separator", Windows("C:\\a", ""), {}, "C:\\a"},
      {"windows: HOMEDRIVE and HOMEPATH hold a configuration",
       Windows("", "", "C:", "\\Users\\jo", "D:\\profile"),
       {"C:\\Users\\jo\\.kube\\config", "D:\\profile"},
       "C:\\Users\\jo\\.kube\\config"},
      {"windows: HOME holds one",
       Windows("", "E:\\h", "C:", "\\Users\\jo", "D:\\profile"),
       {"E:\\h\\.kube\\config", "C:\\Users\\jo\\.kube\\config"},
       "E:\\h\\.kube\\config"},
      {"windows: none holds one, USERPROFILE exists",
       Windows("", "", "C:", "\\Users\\jo", "D:\\profile"),
       {"D:\\profile", "C:\\Users\\jo"},
       "D:\\profile\\.kube\\config"},
      {"windows: nothing exists, HOME is set",
       Windows("", "E:\\h\\", "C:", "\\Users\\jo", "D:\\profile"),
       {},
       "E:\\h\\.kube\\config"},
      {"windows: HOMEDRIVE alone does not count",
       Windows("", "", "C:", "", ""),
       {},
       "error: No home directory is known for the kubectl configuration file: set USERPROFILE "
       "or KUBECONFIG."},
  };
  for (const Case& c : cases) EXPECT_EQ(Target(c.env, c.existing), c.file) << c.what;
}

constexpr char kStored[] = R"(apiVersion: v1
clusters:
- name: c1
  cluster:
    certificate-authority: ca.pem
    server: https://127.0.0.1:1/clusters/ab
contexts:
- name: c1-admin
  context:
    cluster: c1
    user: admin
    namespace: default
current-context: c1-admin
kind: Config
users:
- name: admin
  user:
    client-certificate: sub/admin.pem
    client-key: /keys/admin-key.pem
    client-certificate-data: QUJD
)";

// A user's own configuration: comments, entries of every list, an entry of the merged name
// in the middle, values that read as other things than text, and extensions.
constexpr char kTarget[] = R"(# my clusters
apiVersion: v1
kind: Config
current-context: other
preferences:
  colors: true
clusters:
- name: other
  cluster:
    server: https://other.example:6443
    insecure-skip-tls-verify: true
- name: c1-admin
  cluster:
    server: https://old.example
- name: last
  cluster: {server: 'https://last.example'}
users:
- name: other
  user:
    token: "0123"
contexts:
- name: "1234"
  context: {cluster: other, user: other, namespace: 'yes'}
- name: c1-admin
  context: {cluster: c1-admin, user: c1-admin}
- name: c1-admin
  context: {cluster: dropped, user: dropped}
extensions:
- name: x
  extension: {a: 1}
)";

TEST(MergeKubeEntries, ReplacesTheNamedEntriesInPlaceAndKeepsTheRest) {
  auto entries = ReadKubeEntries(kStored, "/s/clusters/c1-admin/kube-config-c1.yml", false);
  ASSERT_TRUE(entries) << entries.error().message;
  EXPECT_EQ(entries->name, "c1-admin");
  auto merged = MergeKubeEntries(kTarget, "/h/.kube/config", *entries);
  ASSERT_TRUE(merged) << merged.error().message;
  EXPECT_EQ(*merged, R"(apiVersion: v1
clusters:
  - cluster:
      insecure-skip-tls-verify: true
      server: https://other.example:6443
    name: other
  - cluster:
      certificate-authority: /s/clusters/c1-admin/ca.pem
      server: https://127.0.0.1:1/clusters/ab
    name: c1-admin
  - cluster:
      server: https://last.example
    name: last
contexts:
  - context:
      cluster: other
      namespace: "yes"
      user: other
    name: "1234"
  - context:
      cluster: c1-admin
      namespace: default
      user: c1-admin
    name: c1-admin
current-context: c1-admin
extensions:
  - extension:
      a: 1
    name: x
kind: Config
preferences:
  colors: true
users:
  - name: other
    user:
      token: "0123"
  - name: c1-admin
    user:
      client-certificate: /s/clusters/c1-admin/sub/admin.pem
      client-certificate-data: QUJD
      client-key: /keys/admin-key.pem
)");

  // Merging again changes nothing.
  auto again = MergeKubeEntries(*merged, "/h/.kube/config", *entries);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *merged);
}

TEST(MergeKubeEntries, AnEmptyFileBecomesAConfigurationOfOneContext) {
  auto entries = ReadKubeEntries(
      "clusters: [{name: a, cluster: {server: 'https://a'}}]\n"
      "users: [{name: u, user: {token: t}}]\n"
      "contexts: [{name: '007', context: {cluster: a, user: u}}]\n",
      "/s/a/k.yml", false);
  ASSERT_TRUE(entries) << entries.error().message;
  for (const char* empty : {"", "# nothing yet\n", "---\n"}) {
    auto merged = MergeKubeEntries(empty, "/h/.kube/config", *entries);
    ASSERT_TRUE(merged) << merged.error().message;
    EXPECT_EQ(*merged, R"(apiVersion: v1
clusters:
  - cluster:
      server: https://a
    name: "007"
contexts:
  - context:
      cluster: "007"
      user: "007"
    name: "007"
current-context: "007"
kind: Config
preferences: {}
users:
  - name: "007"
    user:
      token: t
)");
  }
}

TEST(ReadKubeEntries, MakesRelativePathsAbsoluteWithThePlatformsRules) {
  struct Case {
    const char* stored;
    bool windows;
    const char* path;
    const char* absolute;
  } cases[] = {
      {"/s/c1/k.yml", false, "ca.pem", "/s/c1/ca.pem"},
      {"/s/c1/k.yml", false, "/etc/ca.pem", "/etc/ca.pem"},
      {"/s/c1/k.yml", false, "C:\\ca.pem", "/s/c1/C:\\ca.pem"},
      {"C:\\Users\\jo\\.corvel/plugins/tessaro/clusters/c1/k.yml", true, "sub/ca.pem",
       "C:\\Users\\jo\\.corvel\\plugins\\tessaro\\clusters\\c1\\sub\\ca.pem"},
      {"C:\\h/c1/k.yml", true, "D:\\ca.pem", "D:\\ca.pem"},
      {"C:\\h/c1/k.yml", true, "D:/ca.pem", "D:/ca.pem"},
      {"C:\\h/c1/k.yml", true, "\\\\server\\share\\ca.pem", "\\\\server\\share\\ca.pem"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("clusters: [{name: a, cluster: {certificate-authority: '") +
                       c.path + "'}}]\nusers: [{name: u, user: {tokenFile: '" + c.path +
                       "'}}]\ncontexts: [{name: a, context: {cluster: a, user: u}}]\n";
    auto entries = ReadKubeEntries(text, c.stored, c.windows);
    ASSERT_TRUE(entries) << entries.error().message;
    EXPECT_EQ(entries->cluster["certificate-authority"].Scalar(), c.absolute) << c.path;
    EXPECT_EQ(entries->user["tokenFile"].Scalar(), c.absolute) << c.path;
  }
}

TEST(ReadKubeEntries, RefusesAConfigurationWithoutItsThreeEntries) {
  const std::string contexts2 =
      "contexts: [{name: a, context: {cluster: a, user: u}}, {name: b, context: {}}]\n";
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "it names no current context and has not one context"},
      {contexts2, "it names no current context and has not one context"},
      {"current-context: x\n" + contexts2, "it has no context \"x\""},
      {"current-context: b\n" + contexts2, "its context \"b\" names no cluster or no user"},
      {"current-context: a\n" + contexts2, "it has no cluster \"a\""},
      {"current-context: a\nclusters: [{name: a}]\n" + contexts2, "it has no user \"u\""},
      {"kind: Secret\n", "line 1: its kind is \"Secret\", not \"Config\""},
  };
  for (const Case& c : cases) {
    auto entries = ReadKubeEntries(c.text, "/s/k.yml", false);
    ASSERT_FALSE(entries) << c.text;
    EXPECT_EQ(entries.error().message, "The configuration /s/k.yml cannot be merged: " + c.reason);
  }
}

TEST(MergeKubeEntries, RefusesWhatIsNotAKubectlConfiguration) {
  auto entries = ReadKubeEntries(kStored, "/s/k.yml", false);
  ASSERT_TRUE(entries);
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"clusters: [a\n", "line 2: end of sequence flow not found"},
      {"- a\n- b\n", "line 1: the file is not a YAML mapping"},
      {"just text\n", "line 1: the file is not a YAML mapping"},
      {"apiVersion: v1\nkind: Pod\n", "line 2: its kind is \"Pod\", not \"Config\""},
      {"apiVersion: v2\n", "line 1: its apiVersion is \"v2\", not \"v1\""},
      {"clusters: {a: 1}\n", "line 1: clusters is not a list"},
      {"users:\n- just-text\n", "line 2: an entry of users is not a mapping"},
      {"contexts:\n- name: [a]\n", "line 2: an entry of contexts has a name that is not text"},
      {"clusters:\n- name: c\n  cluster: text\n",
       "line 3: the cluster of \"c\" in clusters is not a mapping"},
      {"current-context: {a: 1}\n", "line 1: current-context is not text"},
      {"preferences: []\n", "line 1: preferences is not a mapping"},
      {"extensions: 3\n", "line 1: extensions is not a list"},
  };
  for (const Case& c : cases) {
    auto merged = MergeKubeEntries(c.text, "/h/.kube/config", *entries);
    ASSERT_FALSE(merged) << c.text;
    EXPECT_EQ(merged.error().message,
              std::string("/h/.kube/config is not a kubectl configuration file: ") + c.reason);
  }

  // Aliases that would repeat a value millions of times are refused before they are.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'h'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + char(c - 1);
    bomb += "]\n";
  }
  auto merged = MergeKubeEntries(bomb, "/h/.kube/config", *entries);
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().message,
            "/h/.kube/config is not usable YAML: line 6: aliases repeat "
            "more than 200000 values");
}

}  // namespace
}  // namespace tq::plugin::resources
