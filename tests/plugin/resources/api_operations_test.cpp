#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/plugin/resources/endpoint_fixture.h"

namespace tq::plugin::resources {
namespace {

using test::Reply;

/// One API operation: how to call it, what must reach the service, what the service
/// answers and a short summary of the decoded result.
struct OperationCase {
  std::string name;
  // Makes the call and returns its error, empty on success. Operations with a result write the
  // summary; the others leave it untouched, so it stays "". Configs are captured by value because
  // the locals of Cases() are gone by the time the call runs.
  std::function<MaybeError(OstrelEndpoint&, std::string* summary)> call;
  std::string method;
  std::string target;        ///< below the stub's root, with "/v1"
  std::string request_body;  ///< exact compact JSON, "" for no body
  std::string answer;        ///< body of the 200 answer
  std::string summary;       ///< expected summary of the result
};

std::vector<OperationCase> Cases() {
  // Operations without a result get an answer that is not JSON: its body must not be read.
  const std::string kUnread = "this is not JSON";
  model::ClusterConfig cluster_config;
  cluster_config.name = "c1";
  cluster_config.data_center = "dal10";
  cluster_config.master_version = "1.9.7";
  cluster_config.worker_config.machine_type = "u1c.2x4";
  cluster_config.worker_config.worker_num = 2;
  model::WorkerConfig worker_config;
  worker_config.machine_type = "b1c.4x16";
  worker_config.isolation = "public";
  worker_config.worker_num = 3;
  model::ClusterWebhook webhook;
  webhook.cluster_id = "never-sent";
  webhook.type = "slack";
  webhook.url = "https://hooks.example.com/x";
  webhook.level = "Warning";
  model::ALBConfig alb_on;
  alb_on.alb_id = "alb-1";
  alb_on.enable = true;
  alb_on.alb_ip = "10.0.0.1";
  model::ALBConfig alb_off = alb_on;
  alb_off.enable = false;
  model::NamespaceConfig logging;
  logging.namespace_name = "default";
  logging.logging_type = "syslog";
  logging.hostname = "logs.example.com";
  logging.port = 514;
  model::NamespaceConfig logging_ns = logging;
  logging_ns.log_source = "namespaces";
  model::NamespaceConfig logging_src = logging;
  logging_src.log_source = "ingress";
  logging_src.id = "cfg-9";
  model::UpdateMasterCommand master;
  master.action = "update";
  const std::string kLogExt =
      R"({"namespace":"default","id":"cfg-1","logSourcePaths":["/var/log"]})";

  return {
      {"GetAllClusters",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetAllClusters();
         std::vector<model::ClusterView> out;
         if (got) out = got->records;
         *s = std::to_string(out.size()) + ":" + (out.empty() ? "" : std::string(out[1].name));
         return got.takeError();
       },
       "GET", "/v1/clusters", "", R"([{"name":"a"},{"name":"b","workerCount":2}])", "2:b"},
      {"GetCluster",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetCluster("c1", false);
         model::Cluster out;
         if (got) out = *got;
         *s = out.id;
         return got.takeError();
       },
       "GET", "/v1/clusters/c1?showResources=false", "", R"({"id":"c-1"})", "c-1"},
      {"GetClusterShowResources",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetCluster("c1", true);
         model::Cluster out;
         if (got) out = *got;
         *s = out.id;
         return got.takeError();
       },
       "GET", "/v1/clusters/c1?showResources=true", "", R"({"id":"c-1"})", "c-1"},
      {"CreateCluster",
       [cluster_config](OstrelEndpoint& e, std::string*) {
         return e.CreateCluster(cluster_config);
       },
       "POST", "/v1/clusters",
       R"({"name":"c1","dataCenter":"dal10","noSubnet":false,"masterVersion":"1.9.7",)"
       R"("machineType":"u1c.2x4","privateVlan":"","publicVlan":"","isolation":"",)"
       R"("workerNum":2,"prefix":""})",
       R"({"id":"ignored"})", ""},
      {"UpdateCluster",
       [master](OstrelEndpoint& e, std::string*) { return e.UpdateCluster("c1", master); }, "PUT",
       "/v1/clusters/c1", R"({"action":"update"})", kUnread, ""},
      {"RemoveCluster",
       [](OstrelEndpoint& e, std::string*) { return e.RemoveCluster("c1", "true"); }, "DELETE",
       "/v1/clusters/c1?deleteResources=true", "", kUnread, ""},
      {"GetKubeVersions",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetKubeVersions();
         model::KubeVersions out;
         if (got) out = *got;
         *s = out.empty() ? "" : model::ToString(out[0]);
         return got.takeError();
       },
       "GET", "/v1/kube-versions", "", R"([{"major":1,"minor":10,"patch":3}])", "1.10.3"},
      {"GetClusterWorkers",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetClusterWorkers("c1");
         model::Workers out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].id;
         return got.takeError();
       },
       "GET", "/v1/clusters/c1/workers", "", R"([{"id":"w-1"}])", "w-1"},
      {"ListClusterWorkers",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.ListClusterWorkers("c1");
         std::vector<model::WorkerView> out;
         if (got) out = got->records;
         *s = out.empty() ? "" : std::string(out[0].id);
         return got.takeError();
       },
       "GET", "/v1/clusters/c1/workers", "", R"([{"id":"w-1"}])", "w-1"},
      {"GetWorker",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetWorker("w-1");
         model::Worker out;
         if (got) out = *got;
         *s = out.state;
         return got.takeError();
       },
       "GET", "/v1/workers/w-1", "", R"({"id":"w-1","state":"normal"})", "normal"},
      {"AddClusterWorkers",
       [worker_config](OstrelEndpoint& e, std::string*) {
         return e.AddClusterWorkers("c1", worker_config);
       },
       "POST", "/v1/clusters/c1/workers",
       R"({"machineType":"b1c.4x16","privateVlan":"","publicVlan":"","isolation":"public",)"
       R"("workerNum":3,"prefix":""})",
       kUnread, ""},
      {"UpdateClusterWorker",
       [](OstrelEndpoint& e, std::string*) {
         return e.UpdateClusterWorker("c1", "w-1", model::kWorkerSoftReboot);
       },
       "PUT", "/v1/clusters/c1/workers/w-1", R"({"action":"os_reboot"})", kUnread, ""},
      {"RemoveClusterWorker",
       [](OstrelEndpoint& e, std::string*) { return e.RemoveClusterWorker("c1", "w-1"); }, "DELETE",
       "/v1/clusters/c1/workers/w-1", "", kUnread, ""},
      {"ListBoundServices",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.ListBoundServices("c1", "ns1");
         model::BoundServices out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].service_name;
         return got.takeError();
       },
       "GET", "/v1/clusters/c1/services/ns1", "", R"([{"servicename":"db"}])", "db"},
      {"ListBoundServicesAllNamespaces",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.ListBoundServices("c1", "");
         model::BoundServices out;
         if (got) out = *got;
         *s = std::to_string(out.size());
         return got.takeError();
       },
       "GET", "/v1/clusters/c1/services", "", "[]", "0"},
      {"BindServiceToNamespace",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.BindServiceToNamespace("c1", "ns1", "svc-1");
         model::ServiceBindResponse out;
         if (got) out = *got;
         *s = out.secret_name;
         return got.takeError();
       },
       "POST", "/v1/clusters/c1/services",
       R"({"serviceInstanceGUID":"svc-1","namespaceID":"ns1","serviceKeyJSON":"","serviceKeyGUID":""})",
       R"({"secretName":"binding-svc"})", "binding-svc"},
      {"BindDedicatedServiceToNamespace",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.BindDedicatedServiceToNamespace("c1", "ns1", "svc-1", "key-1", "{\"k\":1}");
         model::ServiceBindResponse out;
         if (got) out = *got;
         *s = out.binding;
         return got.takeError();
       },
       "POST", "/v1/dedicated/clusters/c1/services",
       R"({"serviceInstanceGUID":"svc-1","namespaceID":"ns1","serviceKeyJSON":"{\"k\":1}",)"
       R"("serviceKeyGUID":"key-1"})",
       R"({"binding":"b"})", "b"},
      {"UnbindServiceFromNamespace",
       [](OstrelEndpoint& e, std::string*) {
         return e.UnbindServiceFromNamespace("c1", "ns1", "svc-1");
       },
       "DELETE", "/v1/clusters/c1/services/ns1/svc-1", "", kUnread, ""},
      {"UnbindDedicatedServiceFromNamespace",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.UnbindDedicatedServiceFromNamespace("c1", "ns1", "svc-1");
         model::ServiceUnbindResponse out;
         if (got) out = *got;
         *s = out.service_key_guid + (out.service_key_should_be_deleted ? ":delete" : ":keep");
         return got.takeError();
       },
       "DELETE", "/v1/dedicated/clusters/c1/services/ns1/svc-1", "",
       R"({"serviceKeyGUID":"key-1","serviceKeyShouldBeDeleted":true})", "key-1:delete"},
      {"GetDataCenters",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetDataCenters();
         std::vector<std::string> out;
         if (got) out = *got;
         for (const auto& d : out) *s += d + ";";
         return got.takeError();
       },
       "GET", "/v1/datacenters", "", R"(["dal10","ams03"])", "dal10;ams03;"},
      {"GetDedicatedDataCenters",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetDedicatedDataCenters();
         std::vector<std::string> out;
         if (got) out = *got;
         for (const auto& d : out) *s += d + ";";
         return got.takeError();
       },
       "GET", "/v1/dedicated/datacenter", "", R"(["mex01"])", "mex01;"},
      {"GetDataCenterMachineTypes",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetDataCenterMachineTypes("dal10");
         model::MachineTypes out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].name + "/" + out[0].cores;
         return got.takeError();
       },
       "GET", "/v1/datacenters/dal10/machine-types", "", R"([{"name":"u1c.2x4","cores":"2"}])",
       "u1c.2x4/2"},
      {"GetDataCenterVLANs",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetDataCenterVLANs("dal10");
         std::vector<model::VLAN> out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].id + "/" + out[0].properties.primary_router;
         return got.takeError();
       },
       "GET", "/v1/datacenters/dal10/vlans", "",
       R"([{"id":"v-1","type":"private","properties":{"primary_router":"bcr01"}}])", "v-1/bcr01"},
      {"GetSubnets",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetSubnets();
         std::vector<model::Subnet> out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].id + "/" + out[0].properties.cidr;
         return got.takeError();
       },
       "GET", "/v1/subnets", "", R"([{"id":"s-1","properties":{"cidr":"10.1.0.0/29"}}])",
       "s-1/10.1.0.0/29"},
      {"CreateClusterSubnet",
       [](OstrelEndpoint& e, std::string*) { return e.CreateClusterSubnet("c1", "8", "v-1"); },
       "POST", "/v1/clusters/c1/vlans/v-1?size=8", "", kUnread, ""},
      {"AddClusterSubnet",
       [](OstrelEndpoint& e, std::string*) { return e.AddClusterSubnet("c1", "s-1"); }, "PUT",
       "/v1/clusters/c1/subnets/s-1", "", kUnread, ""},
      {"GetClusterUserSubnet",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetClusterUserSubnet("c1");
         std::vector<model::VlanConfigField> out;
         if (got) out = *got;
         *s = out.empty() || out[0].subnets.empty() ? "" : out[0].subnets[0].cidr;
         return got.takeError();
       },
       "GET", "/v1/clusters/c1/usersubnets", "",
       R"([{"id":"v-1","subnets":[{"id":"s","cidr":"12.34.56.0/24","is_byoip":true}]}])",
       "12.34.56.0/24"},
      {"AddClusterUserSubnet",
       [](OstrelEndpoint& e, std::string*) {
         return e.AddClusterUserSubnet("c1", "12.34.56.0/24", "v-1");
       },
       "POST", "/v1/clusters/c1/usersubnets", R"({"cidr":"12.34.56.0/24","vlan_id":"v-1"})",
       kUnread, ""},
      {"RmClusterUserSubnet",
       [](OstrelEndpoint& e, std::string*) { return e.RmClusterUserSubnet("c1", "s-1", "v-1"); },
       "DELETE", "/v1/clusters/c1/usersubnets/s-1/vlans/v-1", "", kUnread, ""},
      {"ResetAPIKey", [](OstrelEndpoint& e, std::string*) { return e.ResetAPIKey(); }, "POST",
       "/v1/keys", "", kUnread, ""},
      {"SetCredentials", [](OstrelEndpoint& e, std::string*) { return e.SetCredentials(); }, "POST",
       "/v1/credentials", "", kUnread, ""},
      {"UnsetCredentials", [](OstrelEndpoint& e, std::string*) { return e.UnsetCredentials(); },
       "DELETE", "/v1/credentials", "", kUnread, ""},
      {"GetMessages",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetMessages();
         std::vector<model::UserMessage> out;
         if (got) out = *got;
         *s = out.empty() ? "" : out[0].message;
         return got.takeError();
       },
       "GET", "/v1/messages", "", R"([{"id":"m1","message":"Maintenance tonight"}])",
       "Maintenance tonight"},
      {"RegisterWebhook",
       [webhook](OstrelEndpoint& e, std::string*) { return e.RegisterWebhook("c1", webhook); },
       "POST", "/v1/clusters/c1/webhooks",
       R"({"type":"slack","url":"https://hooks.example.com/x","level":"Warning"})", kUnread, ""},
      {"GetALBTypes",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetALBTypes();
         std::vector<std::string> out;
         if (got) out = *got;
         for (const auto& t : out) *s += t + ";";
         return got.takeError();
       },
       "GET", "/v1/alb/albtypes", "", R"(["public","private"])", "public;private;"},
      {"GetClusterALBs",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetClusterALBs("c1");
         std::vector<model::ALBConfig> out;
         if (got) out = *got;
         for (const auto& a : out) *s += a.alb_id + ";";
         return got.takeError();
       },
       "GET", "/v1/alb/clusters/c1", "",
       R"({"id":"c1","alb":[{"albID":"public-1"},{"albID":"private-2"}]})", "public-1;private-2;"},
      {"GetClusterALB",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetClusterALB("alb-1");
         model::ALBConfig out;
         if (got) out = *got;
         *s = out.alb_type;
         return got.takeError();
       },
       "GET", "/v1/alb/albs/alb-1", "", R"({"albID":"alb-1","albType":"public"})", "public"},
      {"ConfigureALBEnable",
       [alb_on](OstrelEndpoint& e, std::string*) { return e.ConfigureALB("alb-1", alb_on); },
       "POST", "/v1/alb/albs",
       R"({"albID":"alb-1","clusterID":"","name":"","albType":"","enable":true,"state":"",)"
       R"("createdDate":"","numOfInstances":"","resize":false,"albip":"10.0.0.1","location":""})",
       "{}", ""},
      {"ConfigureALBDisable",
       [alb_off](OstrelEndpoint& e, std::string*) { return e.ConfigureALB("alb-1", alb_off); },
       "DELETE", "/v1/alb/albs/alb-1", "", kUnread, ""},
      {"GetLoggingConfig",
       [](OstrelEndpoint& e, std::string* s) {
         auto got = e.GetLoggingConfig("c1");
         std::vector<model::LoggingConfigExtension> out;
         if (got) out = *got;
         *s = out.empty() || out[0].paths.empty() ? "" : out[0].paths[0];
         return got.takeError();
       },
       "GET", "/v1/logging/c1/loggingconfig", "", "[" + kLogExt + "]", "/var/log"},
      {"CreateLoggingConfig",
       [logging_src](OstrelEndpoint& e, std::string* s) {
         auto got = e.CreateLoggingConfig("c1", logging_src);
         model::LoggingConfigExtension out;
         if (got) out = *got;
         *s = out.config.id;
         return got.takeError();
       },
       "POST", "/v1/logging/c1/loggingconfig/ingress",
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514,"logSource":"ingress","id":"cfg-9"})",
       kLogExt, "cfg-1"},
      {"CreateLoggingConfigWithoutSource",
       [logging](OstrelEndpoint& e, std::string* s) {
         auto got = e.CreateLoggingConfig("c1", logging);
         model::LoggingConfigExtension out;
         if (got) out = *got;
         *s = out.config.id;
         return got.takeError();
       },
       "POST", "/v1/logging/c1/loggingconfig/",
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514})",
       kLogExt, "cfg-1"},
      {"UpdateLoggingConfigNamespaces",
       [logging_ns](OstrelEndpoint& e, std::string* s) {
         auto got = e.UpdateLoggingConfig("c1", logging_ns);
         model::LoggingConfigExtension out;
         if (got) out = *got;
         *s = out.config.id;
         return got.takeError();
       },
       "PUT", "/v1/logging/c1/loggingconfig/namespaces/default",
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514,"logSource":"namespaces"})",
       kLogExt, "cfg-1"},
      {"UpdateLoggingConfigEmptySource",
       [logging](OstrelEndpoint& e, std::string* s) {
         auto got = e.UpdateLoggingConfig("c1", logging);
         model::LoggingConfigExtension out;
         if (got) out = *got;
         *s = out.config.id;
         return got.takeError();
       },
       "PUT", "/v1/logging/c1/loggingconfig/namespaces/default",
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514,"logSource":"namespaces"})",
       kLogExt, "cfg-1"},
      {"UpdateLoggingConfigBySourceAndID",
       [logging_src](OstrelEndpoint& e, std::string* s) {
         auto got = e.UpdateLoggingConfig("c1", logging_src);
         model::LoggingConfigExtension out;
         if (got) out = *got;
         *s = out.config.id;
         return got.takeError();
       },
       "PUT", "/v1/logging/c1/loggingconfig/ingress/cfg-9",
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514,"logSource":"ingress","id":"cfg-9"})",
       kLogExt, "cfg-1"},
      {"DeleteNamespaceLoggingConfig",
       [](OstrelEndpoint& e, std::string*) { return e.DeleteNamespaceLoggingConfig("c1", "ns1"); },
       "DELETE", "/v1/logging/c1/loggingconfig/namespaces/ns1", "", kUnread, ""},
  };
}

class APIOperationsTest : public test::EndpointFixture {};

// Plays each row of the table through one endpoint and one stub, and compares method, target,
// body, headers and summary.
TEST_F(APIOperationsTest, EveryOperationSendsItsRequestAndReadsItsResult) {
  for (const OperationCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's request. Without this the count below would grow with each row and
    // index 0 would be an old request.
    stub_.Clear();
    stub_.Answer({200, c.answer});
    std::string summary;
    MaybeError err = c.call(endpoint(), &summary);
    // A failed call ends the whole loop, not just this row, since the checks that follow would
    // have nothing useful to compare.
    ASSERT_FALSE(err) << err->message;
    EXPECT_EQ(summary, c.summary);

    auto seen = stub_.Seen();
    // Must come before the indexing below. It also shows that no row needs a second request, such
    // as a lookup or a retry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].target, c.target);
    EXPECT_EQ(seen[0].body, c.request_body);
    // Expected on requests without a body too, such as the GET and DELETE rows.
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    // The fixture's token already contains the "Bearer " prefix, so it must arrive unchanged and
    // not be prefixed again.
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer opaque-token");
  }
}

// Shows which operations insist on a body. The one answer set here serves all three calls.
TEST_F(APIOperationsTest, OperationsWithAResultFailOnAnEmptyBody) {
  stub_.Answer({200, ""});
  MaybeError err = endpoint().GetAllClusters().takeError();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "empty response body");
  // A MaybeError holds a value when there is an error, so this expects a failure, although
  // creating a cluster returns no result to the caller.
  EXPECT_TRUE(endpoint().CreateCluster(model::ClusterConfig{}).has_value());
  // Without a result the empty body is fine.
  EXPECT_FALSE(endpoint().RemoveClusterWorker("c1", "w1"));
}

struct DedicatedCase {
  std::string name;
  // Handed out one per request, in this order.
  std::vector<Reply> replies;
  bool dedicated;
  // Compared with the whole message, not just a part of it.
  std::string error;  ///< "" for none
  // Tells an answer found at the first request from one that needed the second.
  size_t requests;
};

// A first answer with a usable DNS server settles the question. Otherwise, or if the first request
// fails, a second one is sent, and its answer counts as dedicated when it has both a domain and an
// address. An error is reported only when the second request fails too.
TEST_F(APIOperationsTest, IsDedicatedAsksAtMostTwice) {
  // A service error in this JSON form is expected back word for word as the error message, without
  // the status code being added.
  const std::string kServiceError =
      R"({"incidentID":"i-1","code":"E1","description":"nope","type":"General"})";
  // A server entry counts only if its text is not empty: {"a":[""]} leads to a second request just
  // as {"a":[]} does. In the second row the address alone is not enough, because the domain is
  // empty, so the result is false without an error.
  std::vector<DedicatedCase> cases = {
      {"usable DNS servers",
       {{200, R"({"dnsservers":{"a":["10.0.0.1"],"b":["10.0.0.2"]}})"}},
       true,
       "",
       1},
      {"empty server text, then empty domain",
       {{200, R"({"dnsservers":{"a":[""]}})"}, {200, R"({"domain":"","dnsIp":"10.0.0.1"})"}},
       false,
       "",
       2},
      {"empty server list, then domain and address",
       {{200, R"({"dnsservers":{"a":[]}})"}, {200, R"({"domain":"d.example","dnsIp":"10.0.0.1"})"}},
       true,
       "",
       2},
      {"first fails, second has domain and address",
       {{500, kServiceError}, {200, R"({"domain":"d.example","dnsIp":"10.0.0.1"})"}},
       true,
       "",
       2},
      {"both fail", {{500, kServiceError}, {404, kServiceError}}, false, kServiceError, 2},
  };
  for (const DedicatedCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub_.Clear();
    for (const Reply& r : c.replies) stub_.Queue(r);
    auto answer = endpoint().IsDedicated();
    // Evaluated before takeError(), and the value is read only if there is one, so a failed call
    // counts as not dedicated.
    bool dedicated = answer && *answer;
    MaybeError err = answer.takeError();
    EXPECT_EQ(dedicated, c.dedicated);
    EXPECT_EQ(err ? err->message : "", c.error);
    auto seen = stub_.Seen();
    ASSERT_EQ(seen.size(), c.requests);
    // Both attempts ask the same target; only the fields looked for in the answers differ.
    for (const auto& s : seen) EXPECT_EQ(s.target, "/v1/dedicated/config");
  }
}

// The listing has one entry with another ID and two that share "cfg-1". The first of those wins,
// so the source is "ingress" and not "kubernetes".
TEST_F(APIOperationsTest, GetNamespaceConfigTakesTheFirstMatchWithoutPaths) {
  stub_.Answer({200, R"([{"id":"x","logSource":"worker"},)"
                     R"({"id":"cfg-1","logSource":"ingress","logSourcePaths":["/a"]},)"
                     R"({"id":"cfg-1","logSource":"kubernetes"}])"});
  auto config = endpoint().GetNamespaceConfig("c1", "cfg-1");
  // On success there is no error to take, and the value can still be read afterwards.
  ASSERT_FALSE(config.takeError());
  EXPECT_EQ(config->log_source, "ingress");
  // The matching entry had "logSourcePaths", but the result is the plain config, so the paths are
  // gone when it is encoded again. Empty fields are left out as well.
  EXPECT_EQ(EncodeJSON(model::ToJSON(*config)), R"({"logSource":"ingress","id":"cfg-1"})");

  // IDs are compared with case, so "CFG-1" does not find "cfg-1" and gives the not-found error.
  MaybeError err = endpoint().GetNamespaceConfig("c1", "CFG-1").takeError();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Logging configuration not found.");
}

// The DELETE path needs the log source, but the caller knows only the ID. The operation therefore
// lists the configs, finds the ID and builds the path from the source it found.
TEST_F(APIOperationsTest, DeleteLoggingConfigLooksUpTheSourceFirst) {
  // Queued in request order: first the listing, then the reply to the DELETE, whose body is not
  // JSON because it must not be read.
  stub_.Queue({200, R"([{"id":"cfg-1","logSource":"ingress"}])"});
  stub_.Queue({200, "not read"});
  ASSERT_FALSE(endpoint().DeleteLoggingConfig("c1", "cfg-1"));
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "GET /v1/logging/c1/loggingconfig");
  EXPECT_EQ(seen[1].method + " " + seen[1].target,
            "DELETE /v1/logging/c1/loggingconfig/ingress/cfg-1");

  // An unknown ID sends no DELETE.
  stub_.Clear();
  stub_.Answer({200, R"([{"id":"cfg-1","logSource":"ingress"}])"});
  MaybeError err = endpoint().DeleteLoggingConfig("c1", "cfg-2");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Logging configuration not found.");
  ASSERT_EQ(stub_.Seen().size(), 1u);

  // A failed listing is returned unchanged.
  stub_.Clear();
  // An answer that is not JSON is wrapped in a message with the status code and the raw body,
  // unlike the structured service error, which is passed on as it is.
  stub_.Answer({500, "<html>down</html>", "text/html"});
  err = endpoint().DeleteLoggingConfig("c1", "cfg-1");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "Error response from server. Status code: 500; message: <html>down</html>");
}

// Letters, digits and "-", "_", ".", "~" pass unchanged, as does "*". Characters that end or split
// a segment are percent-encoded, so "a/b" becomes "a%2Fb".
TEST(PathSegment, EscapesEverythingThatWouldLeaveTheSegment) {
  EXPECT_EQ(PathSegment("c1-prod_2.x~"), "c1-prod_2.x~");
  EXPECT_EQ(PathSegment("a/b?c#d%e f"), "a%2Fb%3Fc%23d%25e%20f");
  // Dots are encoded only when the whole segment is "." or "..", since URL handling would resolve
  // those as the current or parent directory. Three dots have no such meaning and stay as they
  // are.
  EXPECT_EQ(PathSegment(".."), "%2E%2E");
  EXPECT_EQ(PathSegment("."), "%2E");
  EXPECT_EQ(PathSegment("*"), "*");
  EXPECT_EQ(PathSegment("..."), "...");
  EXPECT_EQ(PathSegment(""), "");
}

// Passes IDs with slashes, dots, query and fragment characters through real operations and checks
// the target as received. In "../clusters" escaping the slash is enough, giving "..%2Fclusters",
// while a bare ".." has its dots encoded. An ID that already looks encoded is escaped once more:
// "%2e%2e" becomes "%252e%252e", so decoding it once gives back the same ID. Query values are
// escaped too, so "false&x" cannot add a parameter.
TEST_F(APIOperationsTest, IDsStayInsideTheirPathSegments) {
  struct Case {
    std::function<MaybeError(OstrelEndpoint&)> call;
    std::string target;
  } cases[] = {
      {[](OstrelEndpoint& e) { return e.RemoveClusterWorker("../clusters", "w/1?x=1#y"); },
       "/v1/clusters/..%2Fclusters/workers/w%2F1%3Fx%3D1%23y"},
      {[](OstrelEndpoint& e) { return e.UpdateClusterWorker("..", "..", "reload"); },
       "/v1/clusters/%2E%2E/workers/%2E%2E"},
      {[](OstrelEndpoint& e) { return e.GetWorker("%2e%2e").takeError(); },
       "/v1/workers/%252e%252e"},
      {[](OstrelEndpoint& e) {
         // Disabling is chosen because that request carries the ID in its path; enabling would
         // send it in the body.
         model::ALBConfig alb;
         alb.enable = false;
         return e.ConfigureALB("alb/../../clusters", alb);
       },
       "/v1/alb/albs/alb%2F..%2F..%2Fclusters"},
      {[](OstrelEndpoint& e) { return e.RemoveCluster("c?deleteResources=true", "false&x"); },
       "/v1/clusters/c%3FdeleteResources%3Dtrue?deleteResources=false%26x"},
      {[](OstrelEndpoint& e) { return e.UnbindServiceFromNamespace("c", "ns/x", "svc#1"); },
       "/v1/clusters/c/services/ns%2Fx/svc%231"},
      {[](OstrelEndpoint& e) { return e.DeleteNamespaceLoggingConfig("c 1", "../x"); },
       "/v1/logging/c%201/loggingconfig/namespaces/..%2Fx"},
      {[](OstrelEndpoint& e) { return e.CreateClusterSubnet("c", "8&y=1", "v/1"); },
       "/v1/clusters/c/vlans/v%2F1?size=8%26y%3D1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    stub_.Clear();
    // An empty object is enough for the one row that decodes a result, GetWorker, so the calls
    // succeed and the target can be checked.
    stub_.Answer({200, R"({})"});
    MaybeError err = c.call(endpoint());
    ASSERT_FALSE(err) << err->message;
    auto seen = stub_.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, c.target);
  }
}

}  // namespace
}  // namespace tq::plugin::resources
