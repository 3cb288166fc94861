#include "emulator/kube_api.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "emulator/tokens.h"
#include "tests/emulator/emulator_in_process.h"
#include "tests/support/temp_dir.h"

namespace tq::emulator {
namespace {

TEST(KubeAge, ShortFormsOfADuration) {
  const std::pair<int64_t, const char*> cases[] = {
      {-5, "0s"},
      {0, "0s"},
      {119, "119s"},
      {120, "2m"},
      {185, "3m5s"},
      {600, "10m"},
      {3 * 3600 - 1, "179m"},
      {3 * 3600, "3h"},
      {7 * 3600 + 60, "7h1m"},
      {47 * 3600, "47h"},
      {50 * 3600, "2d2h"},
      {8 * 86400, "8d"},
      {729 * 86400, "729d"},
      {731 * 86400, "2y1d"},
      {9 * 365 * 86400, "9y"},
  };
  for (const auto& [seconds, age] : cases) EXPECT_EQ(KubeAge(seconds), age) << seconds;
}

// Two clusters of one worker each, their master URLs below the Kubernetes API's listener,
// and their downloaded configurations.
class KubeAPITest : public EmulatorTest {
 protected:
  void SetUp() override {
    certs_ = test::MakeTempDir("kube_api_test");
    options_.tls = true;
    options_.cert_dir = certs_;
    EmulatorTest::SetUp();
    ASSERT_EQ(Client()
                  .Post("/_emulator/seed", R"({"clusters": 2, "workers": 1})", "application/json")
                  ->status,
              201);
    for (const char* name : {"cluster-00001", "cluster-00002"}) {
      Json cluster = Expect(200, "GET", std::string("/v1/clusters/") + name);
      masters_.push_back(cluster["serverURL"]);
      Json workers = Expect(200, "GET", std::string("/v1/clusters/") + name + "/workers");
      workers_.push_back(workers[0]["id"]);
    }
  }
  void TearDown() override { std::filesystem::remove_all(certs_); }

  // The value of `key` in a configuration downloaded in YAML form.
  std::string ConfigValue(const std::string& cluster, bool admin, const std::string& key) {
    Json yaml =
        Expect(200, "GET",
               "/v1/clusters/" + cluster + "/config" + (admin ? "/admin" : "") + "?format=yaml");
    std::smatch found;
    std::string text = yaml.is_string() ? yaml.get<std::string>() : "";
    if (!std::regex_search(text, found, std::regex(" " + key + ": (\\S+)"))) return "";
    return found[1];
  }

  // The administrator certificate and key of `cluster`, as files.
  std::pair<std::string, std::string> AdminFiles(const std::string& cluster) {
    std::pair<std::string, std::string> files{certs_ + "/" + cluster + "-admin.pem",
                                              certs_ + "/" + cluster + "-admin-key.pem"};
    for (auto [key, file] : {std::pair{"client-certificate-data", files.first},
                             std::pair{"client-key-data", files.second}}) {
      std::string data = ConfigValue(cluster, true, key), pem;
      for (char& c : data) c = c == '+' ? '-' : c == '/' ? '_' : c;
      EXPECT_TRUE(DecodeBase64URL(data, &pem)) << key;
      std::ofstream(file) << pem;
    }
    return files;
  }

  std::unique_ptr<httplib::SSLClient> KubeClient(
      const std::pair<std::string, std::string>& admin = {}) {
    int port = std::stoi(emulator_->KubeURL().substr(emulator_->KubeURL().rfind(':') + 1));
    auto client =
        std::make_unique<httplib::SSLClient>("127.0.0.1", port, admin.first, admin.second);
    client->set_ca_cert_path(emulator_->CACertFile().c_str());
    client->enable_server_certificate_verification(true);
    return client;
  }

  // The status of GET `path` below the master of cluster `index`.
  int Status(httplib::SSLClient& client, size_t index, const std::string& path,
             const httplib::Headers& headers = {}) {
    std::string master = masters_.at(index);
    auto res = client.Get(master.substr(emulator_->KubeURL().size()) + path, headers);
    return res ? res->status : 0;
  }

  std::string certs_;
  std::vector<std::string> masters_;
  std::vector<std::string> workers_;
};

TEST_F(KubeAPITest, ListsTheWorkersAsNodesToTheClustersOwnCredentials) {
  ASSERT_EQ(masters_[0].rfind(emulator_->KubeURL() + "/clusters/", 0), 0u) << masters_[0];
  const httplib::Headers bearer = {
      {"Authorization", "Bearer " + ConfigValue("cluster-00001", false, "id-token")}};
  auto client = KubeClient();
  const std::string base = masters_[0].substr(emulator_->KubeURL().size());

  auto res = client->Get(base + "/api/v1/nodes", bearer);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  Json nodes = Json::parse(res->body);
  EXPECT_EQ(nodes["kind"], "NodeList");
  ASSERT_EQ(nodes["items"].size(), 1u);
  EXPECT_EQ(nodes["items"][0]["metadata"]["name"], workers_[0]);
  EXPECT_EQ(nodes["items"][0]["status"]["conditions"][0]["status"], "True");
  EXPECT_EQ(nodes["items"][0]["status"]["nodeInfo"]["kubeletVersion"], "v1.9.7_1505");

  httplib::Headers table = bearer;
  table.emplace("Accept", "application/json;as=Table;v=v1;g=meta.k8s.io,application/json");
  res = client->Get(base + "/api/v1/nodes", table);
  ASSERT_TRUE(res);
  Json rows = Json::parse(res->body)["rows"];
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["cells"][0], workers_[0]);
  EXPECT_EQ(rows[0]["cells"][1], "Ready");

  res = client->Get(base + "/version", bearer);
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body)["gitVersion"], "v1.9.7");

  auto admin = KubeClient(AdminFiles("cluster-00001"));
  EXPECT_EQ(Status(*admin, 0, "/api/v1/namespaces/kube-system/pods"), 200);
  EXPECT_EQ(Status(*admin, 0, "/api/v1/namespaces/default"), 200);
  EXPECT_EQ(Status(*admin, 0, "/api/v1/namespaces/none"), 404);
  EXPECT_EQ(Status(*admin, 0, "/api/v1/services"), 404);
}

TEST_F(KubeAPITest, RefusesEveryOtherCaller) {
  const std::string token = ConfigValue("cluster-00001", false, "id-token");
  // The other cluster gets its authority with its first configuration.
  AdminFiles("cluster-00002");
  auto anonymous = KubeClient();
  auto admin = KubeClient(AdminFiles("cluster-00001"));
  struct Case {
    const char* what;
    httplib::SSLClient* client;
    size_t cluster;
    std::string authorization;
  } cases[] = {
      {"no credentials", anonymous.get(), 0, ""},
      {"the service's access token", anonymous.get(), 0, "Bearer " + Token()},
      {"a token of the wrong form", anonymous.get(), 0, "Basic " + token},
      {"another cluster's ID token", anonymous.get(), 1, "Bearer " + token},
      {"another cluster's certificate", admin.get(), 1, ""},
  };
  for (const Case& c : cases) {
    httplib::Headers headers;
    if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
    EXPECT_EQ(Status(*c.client, c.cluster, "/api/v1/nodes", headers), 401) << c.what;
  }
  EXPECT_EQ(Status(*anonymous, 0, "/api/v1/nodes", {{"Authorization", "Bearer " + token}}), 200);

  // The ID token lasts as long as the login's tokens.
  Advance(3601);
  EXPECT_EQ(Status(*anonymous, 0, "/api/v1/nodes", {{"Authorization", "Bearer " + token}}), 401);
  EXPECT_EQ(Status(*admin, 0, "/api/v1/nodes"), 200);
}

}  // namespace
}  // namespace tq::emulator
