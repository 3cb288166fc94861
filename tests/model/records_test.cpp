#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/alb.h"
#include "model/cluster.h"
#include "model/cluster_config.h"
#include "model/cluster_subnet.h"
#include "model/dedicated_config.h"
#include "model/error_response.h"
#include "model/json_field.h"
#include "model/kube_version.h"
#include "model/logging_config.h"
#include "model/machine_type.h"
#include "model/region.h"
#include "model/service_binding.h"
#include "model/subnet.h"
#include "model/user_message.h"
#include "model/vlan.h"
#include "model/webhook.h"
#include "model/worker.h"

namespace tq::model {
namespace {

// Decodes `text` as a record of type R and encodes it again; the error text on failure.
template <typename R>
std::string RoundTrip(const std::string& text) {
  // A fresh record per call means that a key absent from the text shows up as the record's default
  // in the output, not as a value left from an earlier case.
  R record;
  // Qualified: a test file's own FromJSON for its sample record must not hide these.
  if (MaybeError err = model::FromJSON(Json::parse(text), &record)) return "error: " + err->message;
  // Reached only after a successful decode. A failure has already returned its message behind
  // "error: ", so one string result carries either outcome and a table can compare it directly.
  return EncodeJSON(ToJSON(record));
}

using Codec = std::function<std::string(const std::string&)>;

// One table row, shared by two tests that use its first column differently: the round-trip test
// puts the record's name there, and the wrong-type test puts the expected error message there.
struct Case {
  const char* record;
  // RoundTrip instantiated for one record type. Wrapping it in std::function lets rows for
  // different record types sit in the same array.
  Codec codec;
  const char* json;
};

// Every record with every key filled, in record order: decoding and encoding again must
// give the same text, which checks each key's spelling, type and position both ways.
TEST(Records, RoundTripEveryKeyInOrder) {
  // Values here are mostly non-empty on purpose. Some records leave out keys that are empty, so a
  // blank "version" or a false "force" in UpdateMasterCommand would vanish from the output and the
  // comparison would fail. Records that keep blank keys, such as the ALBConfig inside ClusterALB,
  // can show "" and false. A new key belongs in its record's row at the place where the encoder
  // writes it.
  const Case cases[] = {
      {"Cluster", RoundTrip<Cluster>,
       R"({"id":"c1","name":"prod","region":"us-south","dataCenter":"dal10","location":"Dallas",)"
       R"("serverURL":"https://m:1","state":"normal","createdDate":"2017-08-01T09:30:00+0000",)"
       R"("modifiedDate":"2017-08-02T09:30:00+0000","workerCount":3,"isPaid":true,)"
       R"("masterKubeVersion":"1.9.7","targetVersion":"1.10.0","ingressHostname":"h.example",)"
       R"("ingressSecretName":"s","logOrg":"o1","logOrgName":"org","logSpace":"s1",)"
       R"("logSpaceName":"dev","addons":[{"name":"dashboard","enabled":true}],)"
       R"("vlans":[{"id":"v1","subnets":[{"id":"n1","ips":["10.0.0.1","10.0.0.2"],)"
       R"("is_public":true,"is_byoip":false,"cidr":"10.0.0.0/29"}]}]})"},
      {"Worker", RoundTrip<Worker>,
       R"({"id":"w1","state":"normal","status":"Ready","privateVlan":"p","publicVlan":"q",)"
       R"("privateIP":"10.1.1.1","publicIP":"169.1.1.1","machineType":"u1c.2x4",)"
       R"("errorMessage":"e","isolation":"public","kubeVersion":"1.9.7","targetVersion":"1.10.0"})"},
      {"WorkerConfig", RoundTrip<WorkerConfig>,
       R"({"machineType":"b1c.4x16","privateVlan":"p","publicVlan":"q","isolation":"private",)"
       R"("workerNum":2,"prefix":"kube"})"},
      {"UpdateWorkerCommand", RoundTrip<UpdateWorkerCommand>, R"({"action":"os_reboot"})"},
      {"ClusterConfig", RoundTrip<ClusterConfig>,
       R"({"name":"c","dataCenter":"dal10","noSubnet":true,"masterVersion":"1.9.7",)"
       R"("machineType":"u1c.2x4","privateVlan":"p","publicVlan":"q","isolation":"public",)"
       R"("workerNum":1,"prefix":"x"})"},
      {"UpdateMasterCommand", RoundTrip<UpdateMasterCommand>,
       R"({"action":"update","version":"1.10.0","force":true})"},
      {"KubeVersion", RoundTrip<KubeVersion>, R"({"major":1,"minor":10,"patch":0,"default":true})"},
      {"MachineType", RoundTrip<MachineType>,
       R"({"name":"u1c.2x4","memory":"4GB","networkSpeed":"1000Mbps","cores":"2","os":"UBUNTU",)"
       R"("serverType":"virtual","storage":"25GB","secondaryStorage":"100GB","deprecated":true})"},
      {"VLAN", RoundTrip<VLAN>,
       R"({"id":"1","type":"private","properties":{"name":"n","note":"o","primary_router":"bcr",)"
       R"("vlan_number":"1234","vlan_type":"standard","location":"dal10"}})"},
      {"Subnet", RoundTrip<Subnet>,
       R"({"id":"9","type":"public","vlan_id":"1","ip_addresses":["1.2.3.4"],"properties":)"
       R"({"cidr":"29","network_identifier":"1.2.3.0","note":"n","subnet_type":"portable",)"
       R"("display_label":"1.2.3.0/29","gateway":"1.2.3.1","bound_cluster":"c1"}})"},
      {"UserSubnet", RoundTrip<UserSubnet>, R"({"cidr":"12.34.56.0/24","vlan_id":"7"})"},
      {"ClusterWebhook", RoundTrip<ClusterWebhook>,
       R"({"type":"slack","url":"https://hooks.example/x","level":"Warning"})"},
      {"ServiceBindRequest", RoundTrip<ServiceBindRequest>,
       R"({"serviceInstanceGUID":"svc","namespaceID":"default","serviceKeyJSON":"{}",)"
       R"("serviceKeyGUID":"k"})"},
      {"ServiceBindResponse", RoundTrip<ServiceBindResponse>,
       R"({"serviceInstanceGUID":"g","namespaceID":"default","secretName":"s","binding":"b"})"},
      {"ServiceUnbindResponse", RoundTrip<ServiceUnbindResponse>,
       R"({"serviceKeyGUID":"k","serviceKeyShouldBeDeleted":true})"},
      {"BoundService", RoundTrip<BoundService>,
       R"({"servicename":"db","serviceid":"1","servicekeyname":"key","namespace":"default"})"},
      {"UserMessage", RoundTrip<UserMessage>, R"({"id":"m1","message":"hello"})"},
      {"DedicatedConfig", RoundTrip<DedicatedConfig>,
       R"({"domain":"d.example","dnsIp":"10.0.0.2"})"},
      {"DedicatedConfigDNSServers", RoundTrip<DedicatedConfigDNSServers>,
       R"({"dnsservers":{"a":["10.0.0.1"],"b":null}})"},
      {"Regions", RoundTrip<Regions>,
       R"({"regions":[{"name":"us-south","alias":"dallas","cfURL":"api.example"}]})"},
      {"ALBConfig", RoundTrip<ALBConfig>,
       R"({"albID":"a1","clusterID":"c1","name":"n","albType":"private","enable":true,)"
       R"("state":"enabled","createdDate":"d","numOfInstances":"2","resize":true,)"
       R"("albip":"10.0.0.9","location":"dal10"})"},
      {"ClusterALB", RoundTrip<ClusterALB>,
       R"({"id":"c1","region":"us-south","dataCenter":"dal10","isPaid":true,)"
       R"("ingressHostname":"h","ingressSecretName":"s","alb":[{"albID":"a1","clusterID":"",)"
       R"("name":"","albType":"public","enable":false,"state":"","createdDate":"",)"
       R"("numOfInstances":"","resize":false,"albip":"","location":""}]})"},
      {"NamespaceConfig", RoundTrip<NamespaceConfig>,
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs","remoteLogPort":514,)"
       R"("logSource":"namespaces","id":"i1"})"},
      {"LoggingConfigExtension", RoundTrip<LoggingConfigExtension>,
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs","remoteLogPort":514,)"
       R"("logSource":"namespaces","id":"i1","logSourcePaths":["/var/log/*.log"]})"},
      {"ErrorResponse", RoundTrip<ErrorResponse>,
       R"({"incidentID":"i","code":"E0001","description":"d","recoveryCLI":"cv tq x",)"
       R"("recoveryUI":"u","type":"General"})"},
      {"ConfigErrorResponse", RoundTrip<ConfigErrorResponse>,
       R"({"errorMessage":"bad","errorCode":500})"},
  };
  for (const Case& c : cases) {
    // The expected text goes through the same parser and encoder, so spacing in the literal does
    // not count, while keys, values and key order still do. The record's name is printed on
    // failure because the texts alone may not tell the rows apart.
    EXPECT_EQ(c.codec(c.json), EncodeJSON(Json::parse(c.json))) << c.record;
  }
}

TEST(Records, EncodesTheCasesThatReachTheServiceAndTheUser) {
  ClusterConfig config;
  config.name = "mycluster";
  config.data_center = "dal10";
  config.master_version = "1.9.7";
  config.id = "never";
  config.region = "never";
  config.owner_email = "never@example.com";
  config.space_id = "never";
  config.registry_docker_cfg = "never";
  config.worker_config.machine_type = "u1c.2x4";
  config.worker_config.isolation = "public";
  config.worker_config.worker_num = 1;

  UpdateMasterCommand update;
  update.action = "update";

  NamespaceConfig logging;
  logging.namespace_name = "default";
  logging.logging_type = "syslog";
  logging.hostname = "logs.example.com";
  logging.port = 514;

  LoggingConfigExtension listed;
  listed.config = logging;

  ErrorResponse error;
  error.incident_id = "abc";
  error.code = "E0004";
  error.description = "The cluster could not be found.";
  error.type = "NotFound";

  Cluster cluster;
  ASSERT_FALSE(FromJSON(Json::parse(R"({"id":"c1","name":"prod","workerCount":0})"), &cluster));
  cluster.ca_cert = "never";
  cluster.admin_key = "never";
  cluster.owner_email = "never";
  cluster.desired_state = "never";

  ServiceBindRequest bind;
  bind.service_instance_name_or_id = "db";
  bind.namespace_id = "default";

  DedicatedConfigDNSServers no_servers;

  struct {
    const char* what;
    Json json;
    const char* want;
  } cases[] = {
      {"ClusterConfig", ToJSON(config),
       R"({"name":"mycluster","dataCenter":"dal10","noSubnet":false,"masterVersion":"1.9.7",)"
       R"("machineType":"u1c.2x4","privateVlan":"","publicVlan":"","isolation":"public",)"
       R"("workerNum":1,"prefix":""})"},
      {"UpdateMasterCommand", ToJSON(update), R"({"action":"update"})"},
      {"NamespaceConfig", ToJSON(logging),
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514})"},
      {"NamespaceConfig empty", ToJSON(NamespaceConfig{}), "{}"},
      {"LoggingConfigExtension", ToJSON(listed),
       R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example.com",)"
       R"("remoteLogPort":514})"},
      {"ErrorResponse", ToJSON(error),
       R"({"incidentID":"abc","code":"E0004","description":"The cluster could not be found.",)"
       R"("type":"NotFound"})"},
      {"Cluster", ToJSON(cluster),
       R"({"id":"c1","name":"prod","region":"","dataCenter":"","location":"","serverURL":"",)"
       R"("state":"","createdDate":"","modifiedDate":"","workerCount":0,"isPaid":false,)"
       R"("masterKubeVersion":"","targetVersion":"","ingressHostname":"",)"
       R"("ingressSecretName":"","logOrg":"","logOrgName":"","logSpace":"","logSpaceName":"",)"
       R"("addons":null,"vlans":null})"},
      {"ServiceBindRequest", ToJSON(bind),
       R"({"serviceInstanceGUID":"db","namespaceID":"default","serviceKeyJSON":"",)"
       R"("serviceKeyGUID":""})"},
      {"Subnet lists", ToJSON(Subnet{}),
       R"({"id":"","type":"","vlan_id":"","ip_addresses":null,"properties":{"cidr":"",)"
       R"("network_identifier":"","note":"","subnet_type":"","display_label":"","gateway":"",)"
       R"("bound_cluster":""}})"},
      {"DedicatedConfigDNSServers empty", ToJSON(no_servers), R"({"dnsservers":null})"},
      {"Clusters empty", ToJSON(Clusters{}), "null"},
      {"text list empty", ToJSON(std::vector<std::string>{}), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeJSON(c.json), c.want) << c.what;
}

TEST(Records, DecodingIgnoresUnknownKeysAndNulls) {
  Clusters clusters;
  ASSERT_FALSE(FromJSON(Json::parse(R"([
      {"name":"b","workerCount":2,"futureField":{"deep":[1,2]},"addons":null,"vlans":[]},
      {"id":null,"name":"a","isPaid":null,"masterKubeVersion":"1.9.7","WorkerCount":"x"}])"),
                        &clusters));
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0].name, "b");
  EXPECT_EQ(clusters[0].worker_count, 2);
  EXPECT_TRUE(clusters[0].addons.empty());
  EXPECT_TRUE(clusters[0].vlans.empty());
  EXPECT_EQ(clusters[1].id, "");
  EXPECT_FALSE(clusters[1].is_paid);
  EXPECT_EQ(clusters[1].master_version, "1.9.7");
  EXPECT_EQ(clusters[1].worker_count, 0);

  // A null answer is an empty record or list, not an error.
  Cluster cluster;
  cluster.name = "stale";
  EXPECT_FALSE(FromJSON(Json(nullptr), &cluster));
  EXPECT_EQ(cluster.name, "");
  EXPECT_FALSE(FromJSON(Json(nullptr), &clusters));
  EXPECT_TRUE(clusters.empty());

  // An error answer with unknown keys, as the failure output reads it back.
  ErrorResponse error;
  ASSERT_FALSE(model::FromJSON(
      Json::parse(R"({"incidentID":"i","code":"E1","description":"d","type":"t","x":1})"), &error));
  EXPECT_EQ(error.incident_id, "i");
  EXPECT_EQ(error.code, "E1");
  EXPECT_EQ(error.description, "d");
  EXPECT_EQ(error.type, "t");
  EXPECT_EQ(error.recovery_cli, "");
}

// Fixes the wording of decoding errors. A message names the record that directly holds the bad
// key, not the path from the outermost one: a bad "enabled" inside a Cluster is reported as
// Addon.enabled, and a bad "workerNum" in a ClusterConfig as WorkerConfig.workerNum, although that
// key sits at the top level of the text. When a whole value has the wrong shape and there is no
// field to name, the message says "into value of type" instead.
TEST(Records, WrongTypesGiveAClearError) {
  // Numbers are quoted in the message, other values only by their kind. 3000000000 is refused
  // because it exceeds 2147483647, the largest 32-bit int, and 1.5 because it is not whole;
  // neither is cut down to fit. For a bad list element the type named is that of the element, so
  // true inside "ips" is reported against string, not against a list.
  const Case cases[] = {
      {"json: cannot unmarshal string into field Cluster.workerCount of type int",
       RoundTrip<Cluster>, R"({"name":"a","workerCount":"3"})"},
      {"json: cannot unmarshal number 3000000000 into field Cluster.workerCount of type int",
       RoundTrip<Cluster>, R"({"workerCount":3000000000})"},
      {"json: cannot unmarshal number 7 into field Cluster.name of type string", RoundTrip<Cluster>,
       R"({"name":7})"},
      {"json: cannot unmarshal string into field Cluster.isPaid of type bool", RoundTrip<Cluster>,
       R"({"isPaid":"true"})"},
      {"json: cannot unmarshal object into field Cluster.addons of type list of Addon",
       RoundTrip<Cluster>, R"({"addons":{}})"},
      {"json: cannot unmarshal number 1 into field Addon.enabled of type bool", RoundTrip<Cluster>,
       R"({"addons":[{"name":"x","enabled":1}]})"},
      {"json: cannot unmarshal bool into field SubnetConfigField.ips of type string",
       RoundTrip<Cluster>, R"({"vlans":[{"id":"v","subnets":[{"ips":[true]}]}]})"},
      {"json: cannot unmarshal array into value of type Cluster", RoundTrip<Cluster>, "[]"},
      {"json: cannot unmarshal object into value of type list of Cluster", RoundTrip<Clusters>,
       "{}"},
      {"json: cannot unmarshal string into value of type Worker", RoundTrip<Workers>, R"(["w"])"},
      {"json: cannot unmarshal number 1.5 into field KubeVersion.major of type int",
       RoundTrip<KubeVersions>, R"([{"major":1.5}])"},
      {"json: cannot unmarshal bool into field WorkerConfig.workerNum of type int",
       RoundTrip<ClusterConfig>, R"({"name":"c","workerNum":true})"},
      {"json: cannot unmarshal string into field NamespaceConfig.remoteLogPort of type int",
       RoundTrip<LoggingConfigExtension>, R"({"remoteLogPort":"514"})"},
      {"json: cannot unmarshal string into value of type VLANProperties", RoundTrip<VLAN>,
       R"({"properties":"x"})"},
      {"json: cannot unmarshal array into field DedicatedConfigDNSServers.dnsservers of type map "
       "of list of string",
       RoundTrip<DedicatedConfigDNSServers>, R"({"dnsservers":["a"]})"},
      {"json: cannot unmarshal string into value of type ErrorResponse", RoundTrip<ErrorResponse>,
       R"("plain text")"},
      {"json: cannot unmarshal number 5 into value of type string",
       RoundTrip<std::vector<std::string>>, R"(["dal10", 5])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.codec(c.json), std::string("error: ") + c.record) << c.json;
}

// The orders compare text byte by byte, with no regard to letter case, language or the value of
// digits.
TEST(Records, ListOrders) {
  Clusters clusters(3);
  clusters[0].name = "b";
  clusters[1].name = "B";
  clusters[2].name = "a";
  SortClusters(&clusters);
  // Capital letters come before small ones in ASCII: B is 0x42, a is 0x61 and b is 0x62, hence
  // "Bab".
  EXPECT_EQ(clusters[0].name + clusters[1].name + clusters[2].name, "Bab");

  Workers workers(3);
  workers[0].id = "kube-w10";
  workers[1].id = "kube-w2";
  workers[2].id = "kube-w1";
  SortWorkers(&workers);
  // Digits are compared as characters. "kube-w10" comes before "kube-w2" because 1 is less than 2
  // at the first place where they differ, and "kube-w1" comes first as the shorter text with the
  // same start.
  EXPECT_EQ(workers[0].id + " " + workers[1].id + " " + workers[2].id, "kube-w1 kube-w10 kube-w2");

  BoundServices services(2);
  services[0].service_name = "\xC3\xA9tude";  // bytes above 0x7F sort after ASCII
  services[1].service_name = "zeta";
  SortBoundServices(&services);
  // The first byte of the other name is 0xC3, or 195, against 122 for z. This holds only if bytes
  // are compared as unsigned; as a signed char 0xC3 would be negative and sort first.
  EXPECT_EQ(services[0].service_name, "zeta");
}

}  // namespace
}  // namespace tq::model
