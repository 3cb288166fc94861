// cluster-create, cluster-rm, cluster-update and cluster-config run as the host runs them,
// against the emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

constexpr char kLiteNote[] =
    "The machine-type flag was not specified. So a lite cluster with default parameters will be "
    "created. To customize the parameters, create a standard cluster and include all required "
    "flags.\n";
constexpr char kDefaultWorkers[] = "Number of workers was not specified. Using default: 1.\n";
constexpr char kStorageQuestion[] =
    "Do you want to delete the persistent storage for this cluster? If yes, the data cannot be "
    "recovered. If no, you can delete the persistent storage later in your Nuvari Cloud "
    "infrastructure account. (Y/N)> ";

class ClusterChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    base_ = session_.home() + "/.corvel/plugins/tessaro/clusters";
  }

  ProcessResult Run(const std::vector<std::string>& args,
                    const std::optional<std::string>& input = std::nullopt) {
    return session_.Run(args, {}, input);
  }

  void Create(const std::vector<std::string>& args) {
    std::vector<std::string> line{"cluster-create"};
    line.insert(line.end(), args.begin(), args.end());
    ProcessResult r = Run(line);
    ASSERT_EQ(r.exit_status, 0) << r.out;
  }

  // The recorded requests of `method` below `prefix`.
  std::vector<Json> Requests(const std::string& method, const std::string& prefix) {
    std::vector<Json> out;
    Json list = session_.emulator().Control("GET", "requests?path=" + prefix).json();
    for (const Json& r : list["requests"])
      if (r["method"] == method) out.push_back(r);
    return out;
  }

  Json LastBody(const std::string& method, const std::string& prefix) {
    std::vector<Json> list = Requests(method, prefix);
    if (list.empty()) return nullptr;
    return Json::parse(list.back()["body"].get<std::string>(), nullptr, false);
  }

  void Answer(const std::string& path, const Json& answer) {
    Json a = answer;
    a["method"] = "GET";
    a["path"] = path;
    ControlAnswer r = session_.emulator().Control("POST", "answers", a);
    ASSERT_EQ(r.status, 201) << r.body;
  }

  void AnswerArchive(const std::string& path, const std::vector<ZipEntry>& entries) {
    Answer(path, Json{{"status", 200}, {"bodyBase64", EncodeBase64URL(MakeZip(entries))}});
  }

  static void ExpectServiceError(const ProcessResult& r, const std::string& head,
                                 const std::string& description) {
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out.rfind(head + "FAILED\n\n" + description, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nIncident ID: "), std::string::npos) << r.out;
  }

  EmulatorSession session_;
  std::string base_;
};

TEST_F(ClusterChanges, CreateLiteAndStandardClustersThatAreThenListed) {
  ProcessResult r = Run({"cluster-create", "--name", "lite1"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kLiteNote + "OK\n");
  EXPECT_EQ(r.exit_status, 0);

  r = Run({"cluster-create", "--name", "std1", "--machine-type", "u2c.2x4", "--location", "dal10",
           "--hardware", "Dedicated"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(LastBody("POST", "/v1/clusters"), (Json{{"name", "std1"},
                                                    {"dataCenter", "dal10"},
                                                    {"noSubnet", false},
                                                    {"masterVersion", ""},
                                                    {"machineType", "u2c.2x4"},
                                                    {"privateVlan", ""},
                                                    {"publicVlan", ""},
                                                    {"isolation", "private"},
                                                    {"workerNum", 1},
                                                    {"prefix", ""}}));

  r = Run({"clusters"});
  EXPECT_NE(r.out.find("\nlite1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nstd1 "), std::string::npos) << r.out;

  // The service's own refusal of a name already taken.
  r = Run({"cluster-create", "--name", "lite1"});
  ExpectServiceError(r, std::string("Creating cluster...\n") + kLiteNote,
                     "A cluster named lite1 already exists");
}

TEST_F(ClusterChanges, CreateFromAFileWithAFlagOverridingIt) {
  std::string file = session_.home() + "/cluster.yml";
  std::ofstream(file) << "name: fromfile\nlocation: dal12\nmachine-type: b2c.4x16\nworkerNum: 3\n";
  ProcessResult r = Run({"cluster-create", "--file", file, "--workers", "2"});
  EXPECT_EQ(r.out, "Creating cluster...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json body = LastBody("POST", "/v1/clusters");
  EXPECT_EQ(body["name"], "fromfile");
  EXPECT_EQ(body["dataCenter"], "dal12");
  EXPECT_EQ(body["machineType"], "b2c.4x16");
  EXPECT_EQ(body["workerNum"], 2);
  r = Run({"cluster-get", "fromfile"});
  EXPECT_NE(r.out.find("Workers:\t\t2\n"), std::string::npos) << r.out;

  std::ofstream(file) << "name: bad\nworkerNum: [1, 2]\n";
  r = Run({"cluster-create", "--file", file});
  // The line number alone would not say which file it is in.
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\n" + file +
                       ": yaml: line 2: cannot read \"\" as an integer for \"workerNum\"\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Requests("POST", "/v1/clusters").size(), 1u);

  // The trace tells a file that does not parse from one that cannot be read.
  r = session_.Run({"cluster-create", "--file", file}, {{"CORVEL_TRACE", "true"}});
  EXPECT_NE(r.err.find("Filename specified: " + file + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Unmarshal: " + file + ": yaml: line 2: "), std::string::npos) << r.err;
  r = session_.Run({"cluster-create", "--file", file + ".missing"}, {{"CORVEL_TRACE", "true"}});
  EXPECT_NE(
      r.err.find("yamlFile.Get err   #open " + file + ".missing: no such file or directory \n"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\nopen " + file +
                       ".missing: no such file or directory\n\n\n");
}

TEST_F(ClusterChanges, CreateRefusesBeforeAnyRequest) {
  ProcessResult r = Run({"cluster-create", "--name", "s", "--machine-type", "u2c.2x4"});
  EXPECT_EQ(r.out.rfind("Creating cluster...\nlocation is required.\nFAILED\nIncorrect Usage.\n\n"
                        "NAME:\n    cluster-create - ",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(r.exit_status, 1);
  r = Run({"cluster-create", "--name", "s", "--hardware", "bare"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kLiteNote +
                       "Hardware type incorrect: bare\nFAILED\nHardware type: dedicated or "
                       "shared.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(Requests("POST", "/v1/clusters").empty());
}

TEST_F(ClusterChanges, DedicatedAccountCreatesStandardClustersOnly) {
  ASSERT_EQ(session_.emulator().Control("PUT", "dedicated", Json::object()).status, 204);
  ProcessResult r = Run({"cluster-create", "--name", "d1"});
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\nParameter --machine-type is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  r = Run({"cluster-create", "--name", "d1", "--machine-type", "u2c.2x4", "--location", "fra02",
           "--public-vlan", "1"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json body = LastBody("POST", "/v1/clusters");
  EXPECT_EQ(body["dataCenter"], "");
  EXPECT_EQ(body["publicVlan"], "");
  EXPECT_EQ(body["isolation"], "private");
  r = Run({"cluster-get", "d1"});
  EXPECT_NE(r.out.find("Datacenter:\t\tdal10\n"), std::string::npos) << r.out;
}

TEST_F(ClusterChanges, RemoveAsksAboutStorageAndRemoval) {
  Create({"--name", "paid1", "--machine-type", "u2c.2x4", "--location", "dal10"});
  Create({"--name", "lite1"});

  ProcessResult r = Run({"cluster-rm"});
  EXPECT_EQ(r.out, "FAILED\nCluster name or id is required.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  // Input that ends is a refusal.
  r = Run({"cluster-rm", "lite1"});
  EXPECT_EQ(r.out, "Remove the cluster? [lite1] (Y/N)> FAILED\nOperation cancelled\n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  r = Run({"cluster-rm", "paid1"}, "YES\ny\n");
  EXPECT_EQ(r.out, std::string(kStorageQuestion) +
                       "YES\nRemove the cluster? [paid1] (Y/N)> y\n"
                       "Removing cluster [paid1], persistent storage...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  r = Run({"cluster-rm", "lite1", "-f"});
  EXPECT_EQ(r.out, "Removing cluster lite1...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);

  std::vector<Json> removals = Requests("DELETE", "/v1/clusters/");
  ASSERT_EQ(removals.size(), 2u);
  EXPECT_EQ(removals[0]["path"], "/v1/clusters/paid1?deleteResources=true");
  EXPECT_EQ(removals[1]["path"], "/v1/clusters/lite1?deleteResources=false");
  r = Run({"clusters"});
  EXPECT_EQ(r.out.find("paid1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("lite1"), std::string::npos) << r.out;

  r = Run({"cluster-rm", "nope", "-f"});
  ExpectServiceError(r, "", "The specified cluster could not be found");
}

TEST_F(ClusterChanges, UpdateMovesTheMasterToTheDefaultVersion) {
  Create({"--name", "c1", "--kube-version", "1.8"});
  ProcessResult r = Run({"cluster-get", "c1", "--json"});
  EXPECT_EQ(Json::parse(r.out)["masterKubeVersion"].get<std::string>().rfind("1.8.15", 0), 0u);

  r = Run({"cluster-update", "c1"});
  EXPECT_EQ(r.out.rfind("During the update, you cannot access or change the cluster.", 0), 0u);
  EXPECT_NE(r.out.find("Are you sure you want to update your Kubernetes API server c1 to the "
                       "default version? (Y/N)> FAILED\nOperation cancelled\n\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.exit_status, 1);

  r = Run({"cluster-update", "c1"}, "y\n");
  EXPECT_NE(r.out.find("? (Y/N)> y\nUpdating cluster c1...\nOK\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(LastBody("PUT", "/v1/clusters/c1"), (Json{{"action", "update"}}));
  r = Run({"cluster-get", "c1", "--json"});
  EXPECT_EQ(Json::parse(r.out)["masterKubeVersion"].get<std::string>().rfind("1.9.7", 0), 0u);

  r = Run({"cluster-update", "c1", "-f", "-s", "--kube-version", "1.10", "--force-update"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(LastBody("PUT", "/v1/clusters/c1"),
            (Json{{"action", "update"}, {"version", "1.10"}, {"force", true}}));

  r = Run({"cluster-update", "c1", "c2"});
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\nNAME:\n    cluster-update - ", 0), 0u);
  EXPECT_EQ(r.exit_status, 1);
  r = Run({"cluster-update", "nope", "-f"});
  ExpectServiceError(r, "Updating cluster nope...\n", "The specified cluster could not be found");
}

TEST_F(ClusterChanges, ConfigStoresEachFormPrivately) {
  Create({"--name", "c1"});
  ProcessResult r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out,
            "OK\nThe configuration for c1 was downloaded successfully. Export environment "
            "variables to start using Kubernetes.\n\nexport KUBECONFIG=" +
                base_ + "/c1/kube-config-dal10-c1.yml\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(ReadFile(base_ + "/c1/kube-config-dal10-c1.yml").find("apiVersion: v1"),
            std::string::npos);

  // A second download replaces the directory as a whole.
  std::ofstream(base_ + "/c1/stale.pem") << "old";
  ASSERT_EQ(Run({"cluster-config", "c1", "--export"}).exit_status, 0);
  EXPECT_FALSE(fs::exists(base_ + "/c1/stale.pem"));

  r = Run({"cluster-config", "c1", "--admin", "--export"});
  EXPECT_EQ(r.out, "export KUBECONFIG=" + base_ + "/c1-admin/kube-config-dal10-c1.yml\n");
  r = Run({"cluster-config", "c1", "--yaml", "--export"});
  EXPECT_EQ(r.out, "export KUBECONFIG=" + base_ + "/c1/kube-config-c1.yml\n");
  r = Run({"cluster-config", "c1", "--yaml", "--admin", "-s"}, std::nullopt);
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1),
            "export KUBECONFIG=" + base_ + "/c1-admin/kube-config-c1.yml\n");

  std::vector<std::string> tree = Tree(base_);
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "c1"), 1);
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "c1-admin"), 1);
  for (const std::string& entry : tree) {
    std::string path = base_ + "/" + entry;
    EXPECT_EQ(Mode(path) & 077, 0u) << entry;
    if (fs::is_directory(path)) {
      EXPECT_EQ(Mode(path), 0700u) << entry;
    }
  }
  EXPECT_EQ(Mode(base_), 0700u);
  EXPECT_EQ(Mode(base_ + "/c1/kube-config-c1.yml"), 0600u);
}

TEST_F(ClusterChanges, ConfigFailuresLeaveThePreviousConfigurationAndNothingElse) {
  ProcessResult r = Run({"cluster-config"});
  EXPECT_EQ(r.out, "FAILED\nCluster name or id is required.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = Run({"cluster-config", "../.."});
  EXPECT_EQ(r.out,
            "FAILED\nThe cluster name or ID \"../..\" cannot be used as the name of its "
            "configuration directory.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(Requests("GET", "/v1/clusters/").empty());
  EXPECT_FALSE(fs::exists(base_));

  Create({"--name", "c1"});
  ASSERT_EQ(Run({"cluster-config", "c1"}).exit_status, 0);
  std::vector<std::string> stored = Tree(base_);

  Answer("/v1/clusters/c1/config", Json{{"status", 401},
                                        {"body", "Unauthorized"},
                                        {"headers", {{"Content-Type", "text/plain"}}}});
  r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out,
            "FAILED\nError response from server. Status code: 401; message: Unauthorized\n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  AnswerArchive("/v1/clusters/c1/config", {{"kubeConfig-c1/ca.pem", "PEM"}});
  r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out, "FAILED\nUnable to locate kube config in zip archive\n\n\n");

  std::string outside = session_.home() + "/escaped.yml";
  struct Hostile {
    ZipEntry entry;
    std::string error;
  } hostile[] = {
      {{"../../escaped.yml", "x"}, "Refusing archive entry \"../../escaped.yml\": it would be "},
      {{outside, "x"}, "Refusing archive entry \"" + outside + "\": it would be written outside "},
      {{"kubeConfig-c1/link.yml", outside, 0120777},
       "Refusing archive entry \"kubeConfig-c1/link.yml\": symbolic links are not unpacked"},
  };
  for (const Hostile& h : hostile) {
    AnswerArchive("/v1/clusters/c1/config", {{"kubeConfig-c1/k.yml", "k"}, h.entry});
    r = Run({"cluster-config", "c1"});
    EXPECT_EQ(r.out.rfind("FAILED\n" + h.error, 0), 0u) << r.out;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
  }
  EXPECT_EQ(Tree(base_), stored);

  r = Run({"cluster-config", "nope"});
  ExpectServiceError(r, "", "The specified cluster could not be found");
  EXPECT_EQ(Tree(base_), stored);
}

}  // namespace
}  // namespace tq::test
