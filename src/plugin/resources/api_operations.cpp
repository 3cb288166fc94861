// The API operations of OstrelEndpoint: each formats a path, wraps its arguments into a
// request record and hands both to makeRequest.
#include "plugin/i18n/i18n.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/rest/url.h"

namespace tq::plugin::resources {

// Percent-encodes raw text byte by byte so that it stays one path segment: "a/b c" becomes
// "a%2Fb%20c". Pass each value through once, unescaped, because "%" is itself encoded and a second
// pass would turn "%2F" into "%252F". Empty text stays empty, which leaves an empty segment in the
// path.
std::string PathSegment(std::string_view text) {
  // Dot segments are spelled out too, or a client or server that normalises the path would
  // step out of the resource.
  if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type matters: where `char` is signed, a byte above 127 would be negative, and `c
  // >> 4` would index before the start of `kHex`.
  for (unsigned char c : text) {
    // Unreserved characters, and the few others a segment may hold that no server reads as
    // a separator ("*" is the all-namespaces selector).
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '*' || c == '!' || c == '(' || c == ')' ||
        c == '@' || c == ':') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high half comes first: "/" is 0x2F, so digits 2 and 15 give "%2F". A multi-byte UTF-8
      // character becomes one such triple per byte.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

std::string WorkersPath(const std::string& cluster) {
  return "/clusters/" + PathSegment(cluster) + "/workers";
}

// Accepts the configuration only as a whole: it needs at least one entry, and a single empty name,
// empty server list or empty server text rejects everything. `IsDedicated` then falls back to its
// second check.
bool UsableDNSServers(const model::DedicatedConfigDNSServers& config) {
  if (config.dns_servers.empty()) return false;
  for (const auto& [name, servers] : config.dns_servers) {
    if (name.empty() || servers.empty()) return false;
    for (const std::string& server : servers) {
      if (server.empty()) return false;
    }
  }
  return true;
}

}  // namespace

// Clusters and workers.
Expected<model::Listing<model::ClusterView>> OstrelEndpoint::GetAllClusters() {
  return fetchListing<model::ClusterView>("/clusters", model::kClusterViewFields);
}

Expected<model::Cluster> OstrelEndpoint::GetCluster(const std::string& cluster, bool show_resources,
                                                    std::string* status) {
  std::string path =
      "/clusters/" + PathSegment(cluster) + "?showResources=" + (show_resources ? "true" : "false");
  if (status == nullptr) return fetch<model::Cluster>("GET", path);
  model::Cluster out;
  Result result = ResultInto(&out);
  result.decode = [&out, status](const Json& json) -> MaybeError {
    out = model::Cluster{};
    if (MaybeError err = model::FromJSON(json, &out)) return err;
    auto text = json.find("status");
    *status = text != json.end() && text->is_string() ? text->get<std::string>() : "";
    return std::nullopt;
  };
  if (MaybeError err = makeRequest("GET", path, nullptr, result)) return *err;
  return out;
}

MaybeError OstrelEndpoint::CreateCluster(const model::ClusterConfig& config) {
  Json body = model::ToJSON(config);
  return makeRequest("POST", "/clusters", &body, DiscardedResult());
}

MaybeError OstrelEndpoint::UpdateCluster(const std::string& cluster,
                                         const model::UpdateMasterCommand& command) {
  Json body = model::ToJSON(command);
  return makeRequest("PUT", "/clusters/" + PathSegment(cluster), &body);
}

MaybeError OstrelEndpoint::RemoveCluster(const std::string& cluster,
                                         const std::string& delete_resources) {
  // `delete_resources` is a query value, hence `QueryEscape` instead of `PathSegment`. It is
  // passed on as text and not checked here to be "true" or "false".
  return makeRequest("DELETE",
                     "/clusters/" + PathSegment(cluster) +
                         "?deleteResources=" + sdk::rest::QueryEscape(delete_resources),
                     nullptr);
}

Expected<model::KubeVersions> OstrelEndpoint::GetKubeVersions() {
  return fetch<model::KubeVersions>("GET", "/kube-versions");
}

Expected<model::Workers> OstrelEndpoint::GetClusterWorkers(const std::string& cluster) {
  return fetchList<model::Worker>(WorkersPath(cluster), model::kWorkerFields);
}

Expected<model::Listing<model::WorkerView>> OstrelEndpoint::ListClusterWorkers(
    const std::string& cluster) {
  return fetchListing<model::WorkerView>(WorkersPath(cluster), model::kWorkerViewFields);
}

Expected<model::Worker> OstrelEndpoint::GetWorker(const std::string& worker) {
  return fetch<model::Worker>("GET", "/workers/" + PathSegment(worker));
}

MaybeError OstrelEndpoint::AddClusterWorkers(const std::string& cluster,
                                             const model::WorkerConfig& config) {
  Json body = model::ToJSON(config);
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/workers", &body);
}

MaybeError OstrelEndpoint::UpdateClusterWorker(const std::string& cluster,
                                               const std::string& worker,
                                               const std::string& action) {
  // The action travels in the body while the path names the worker. Its text is not validated
  // here, so an unknown action is left for the server to judge.
  Json body = model::ToJSON(model::UpdateWorkerCommand{action});
  return makeRequest("PUT", "/clusters/" + PathSegment(cluster) + "/workers/" + PathSegment(worker),
                     &body);
}

MaybeError OstrelEndpoint::RemoveClusterWorker(const std::string& cluster,
                                               const std::string& worker) {
  return makeRequest(
      "DELETE", "/clusters/" + PathSegment(cluster) + "/workers/" + PathSegment(worker), nullptr);
}

// Service bindings.
Expected<model::BoundServices> OstrelEndpoint::ListBoundServices(
    const std::string& cluster, const std::string& namespace_name) {
  std::string path = "/clusters/" + PathSegment(cluster) + "/services";
  // An empty namespace asks for the services of the whole cluster. Without the test the path would
  // end in a bare slash; with cluster "c1" and namespace "default" it is
  // "/clusters/c1/services/default".
  if (!namespace_name.empty()) path += "/" + PathSegment(namespace_name);
  return fetch<model::BoundServices>("GET", path);
}

Expected<model::ServiceBindResponse> OstrelEndpoint::BindServiceToNamespace(
    const std::string& cluster, const std::string& namespace_name,
    const std::string& service_instance) {
  // Binding carries the namespace and the instance in the body, whereas
  // `UnbindServiceFromNamespace` puts both in the path.
  model::ServiceBindRequest request;
  request.service_instance_name_or_id = service_instance;
  request.namespace_id = namespace_name;
  Json body = model::ToJSON(request);
  return fetch<model::ServiceBindResponse>(
      "POST", "/clusters/" + PathSegment(cluster) + "/services", &body);
}

Expected<model::ServiceBindResponse> OstrelEndpoint::BindDedicatedServiceToNamespace(
    const std::string& cluster, const std::string& namespace_name,
    const std::string& service_instance, const std::string& service_key_guid,
    const std::string& service_key_json) {
  // Differs from `BindServiceToNamespace` by the "/dedicated" prefix and the two service key
  // fields. The key's JSON is handed over as a string and is not parsed or checked here.
  model::ServiceBindRequest request;
  request.service_instance_name_or_id = service_instance;
  request.namespace_id = namespace_name;
  request.service_key_json = service_key_json;
  request.service_key_guid = service_key_guid;
  Json body = model::ToJSON(request);
  return fetch<model::ServiceBindResponse>(
      "POST", "/dedicated/clusters/" + PathSegment(cluster) + "/services", &body);
}

MaybeError OstrelEndpoint::UnbindServiceFromNamespace(const std::string& cluster,
                                                      const std::string& namespace_name,
                                                      const std::string& service_instance) {
  // The namespace comes before the instance in the path. Both are plain strings, so swapping them
  // would compile and address a different binding.
  return makeRequest("DELETE",
                     "/clusters/" + PathSegment(cluster) + "/services/" +
                         PathSegment(namespace_name) + "/" + PathSegment(service_instance),
                     nullptr);
}

Expected<model::ServiceUnbindResponse> OstrelEndpoint::UnbindDedicatedServiceFromNamespace(
    const std::string& cluster, const std::string& namespace_name,
    const std::string& service_instance) {
  // Unlike the plain unbind, this one decodes the server's answer and returns it, so the caller
  // gets either a response or an error.
  return fetch<model::ServiceUnbindResponse>(
      "DELETE", "/dedicated/clusters/" + PathSegment(cluster) + "/services/" +
                    PathSegment(namespace_name) + "/" + PathSegment(service_instance));
}

// Infrastructure, subnets and VLANs.
Expected<std::vector<std::string>> OstrelEndpoint::GetDataCenters() {
  return fetch<std::vector<std::string>>("GET", "/datacenters");
}

Expected<std::vector<std::string>> OstrelEndpoint::GetDedicatedDataCenters() {
  // The last segment is singular here, while `GetDataCenters` uses the plural; neither path can be
  // derived from the other by adding or removing the prefix.
  return fetch<std::vector<std::string>>("GET", "/dedicated/datacenter");
}

Expected<model::MachineTypes> OstrelEndpoint::GetDataCenterMachineTypes(
    const std::string& datacenter) {
  return fetch<model::MachineTypes>("GET",
                                    "/datacenters/" + PathSegment(datacenter) + "/machine-types");
}

Expected<std::vector<model::VLAN>> OstrelEndpoint::GetDataCenterVLANs(
    const std::string& datacenter) {
  return fetch<std::vector<model::VLAN>>("GET",
                                         "/datacenters/" + PathSegment(datacenter) + "/vlans");
}

Expected<std::vector<model::Subnet>> OstrelEndpoint::GetSubnets() {
  return fetch<std::vector<model::Subnet>>("GET", "/subnets");
}

MaybeError OstrelEndpoint::CreateClusterSubnet(const std::string& cluster, const std::string& size,
                                               const std::string& vlan) {
  // No body is sent: the VLAN is part of the path and the size a query parameter. Cluster "c1",
  // VLAN "42" and size "8" give "/clusters/c1/vlans/42?size=8". The size stays text and is not
  // checked to be a number.
  return makeRequest("POST",
                     "/clusters/" + PathSegment(cluster) + "/vlans/" + PathSegment(vlan) +
                         "?size=" + sdk::rest::QueryEscape(size),
                     nullptr);
}

MaybeError OstrelEndpoint::AddClusterSubnet(const std::string& cluster, const std::string& subnet) {
  return makeRequest("PUT", "/clusters/" + PathSegment(cluster) + "/subnets/" + PathSegment(subnet),
                     nullptr);
}

Expected<std::vector<model::VlanConfigField>> OstrelEndpoint::GetClusterUserSubnet(
    const std::string& cluster) {
  return fetch<std::vector<model::VlanConfigField>>(
      "GET", "/clusters/" + PathSegment(cluster) + "/usersubnets");
}

MaybeError OstrelEndpoint::AddClusterUserSubnet(const std::string& cluster, const std::string& cidr,
                                                const std::string& vlan) {
  // The two values are given by position and are both strings, so their order has to follow the
  // fields of `UserSubnet`; the compiler would not notice a swap.
  Json body = model::ToJSON(model::UserSubnet{cidr, vlan});
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/usersubnets", &body);
}

MaybeError OstrelEndpoint::RmClusterUserSubnet(const std::string& cluster,
                                               const std::string& subnet, const std::string& vlan) {
  return makeRequest("DELETE",
                     "/clusters/" + PathSegment(cluster) + "/usersubnets/" + PathSegment(subnet) +
                         "/vlans/" + PathSegment(vlan),
                     nullptr);
}

// Account, messages, webhooks and the dedicated-environment check.
MaybeError OstrelEndpoint::ResetAPIKey() {
  return makeRequest("POST", "/keys", nullptr);
}

MaybeError OstrelEndpoint::SetCredentials() {
  // Setting and unsetting share one path and differ in the method alone; neither call passes a
  // body.
  return makeRequest("POST", "/credentials", nullptr);
}

MaybeError OstrelEndpoint::UnsetCredentials() {
  return makeRequest("DELETE", "/credentials", nullptr);
}

Expected<std::vector<model::UserMessage>> OstrelEndpoint::GetMessages() {
  return fetch<std::vector<model::UserMessage>>("GET", "/messages");
}

MaybeError OstrelEndpoint::RegisterWebhook(const std::string& cluster,
                                           const model::ClusterWebhook& webhook) {
  Json body = model::ToJSON(webhook);
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/webhooks", &body);
}

// Reads the same path up to twice, decoding the answer as two different shapes. The result has
// three outcomes, so a caller must test for an error before reading the value: a successful
// `false` means that neither shape was filled in.
Expected<bool> OstrelEndpoint::IsDedicated() {
  auto servers = fetch<model::DedicatedConfigDNSServers>("GET", "/dedicated/config");
  // A failed first fetch is not reported, because an answer in the other shape may still be
  // decoded below. Only an error from the second fetch reaches the caller.
  if (servers && UsableDNSServers(*servers)) return true;
  auto config = fetch<model::DedicatedConfig>("GET", "/dedicated/config");
  if (!config) return config.error();
  // Both fields are required: a domain without a DNS address counts as not dedicated.
  return !config->domain.empty() && !config->dns_ip.empty();
}

// ALBs.
Expected<std::vector<std::string>> OstrelEndpoint::GetALBTypes() {
  return fetch<std::vector<std::string>>("GET", "/alb/albtypes");
}

Expected<std::vector<model::ALBConfig>> OstrelEndpoint::GetClusterALBs(const std::string& cluster) {
  auto answer = fetch<model::ClusterALB>("GET", "/alb/clusters/" + PathSegment(cluster));
  if (!answer) return answer.error();
  // Unwraps the list from its enclosing record. `answer` is local and not used again, so its list
  // can be moved out instead of copied.
  return std::move(answer->albs);
}

Expected<model::ALBConfig> OstrelEndpoint::GetClusterALB(const std::string& alb) {
  return fetch<model::ALBConfig>("GET", "/alb/albs/" + PathSegment(alb));
}

MaybeError OstrelEndpoint::ConfigureALB(const std::string& alb, const model::ALBConfig& config) {
  // Disabling is a DELETE on the ALB's own path and ignores the rest of `config`. Enabling posts
  // `config` to the collection and does not use `alb`, so the record itself has to identify the
  // ALB.
  if (!config.enable) return makeRequest("DELETE", "/alb/albs/" + PathSegment(alb), nullptr);
  Json body = model::ToJSON(config);
  return makeRequest("POST", "/alb/albs", &body, DiscardedResult());
}

// Log forwarding.
Expected<std::vector<model::LoggingConfigExtension>> OstrelEndpoint::GetLoggingConfig(
    const std::string& cluster) {
  return fetch<std::vector<model::LoggingConfigExtension>>(
      "GET", "/logging/" + PathSegment(cluster) + "/loggingconfig");
}

Expected<model::LoggingConfigExtension> OstrelEndpoint::CreateLoggingConfig(
    const std::string& cluster, const model::NamespaceConfig& config) {
  // The log source appears in the path as well as in the body. It is used as given, without the
  // default that `UpdateLoggingConfig` fills in, so the caller must set it.
  Json body = model::ToJSON(config);
  return fetch<model::LoggingConfigExtension>(
      "POST",
      "/logging/" + PathSegment(cluster) + "/loggingconfig/" + PathSegment(config.log_source),
      &body);
}

Expected<model::LoggingConfigExtension> OstrelEndpoint::UpdateLoggingConfig(
    const std::string& cluster, const model::NamespaceConfig& config) {
  // Works on a copy because the log source may be filled in below, and the caller's record is
  // const.
  model::NamespaceConfig sent = config;
  std::string selector;
  // The last path segment depends on the source. With cluster "c1", an empty source and namespace
  // "default", the path is "/logging/c1/loggingconfig/namespaces/default"; any source other than
  // "namespaces" is addressed by the configuration's id instead.
  if (sent.log_source.empty() || sent.log_source == "namespaces") {
    sent.log_source = "namespaces";
    selector = sent.namespace_name;
  } else {
    selector = sent.id;
  }
  // Serialised after the default is applied, so that the body and the path name the same log
  // source.
  Json body = model::ToJSON(sent);
  return fetch<model::LoggingConfigExtension>("PUT",
                                              "/logging/" + PathSegment(cluster) +
                                                  "/loggingconfig/" + PathSegment(sent.log_source) +
                                                  "/" + PathSegment(selector),
                                              &body);
}

MaybeError OstrelEndpoint::DeleteNamespaceLoggingConfig(const std::string& cluster,
                                                        const std::string& namespace_name) {
  return makeRequest("DELETE",
                     "/logging/" + PathSegment(cluster) + "/loggingconfig/namespaces/" +
                         PathSegment(namespace_name),
                     nullptr);
}

Expected<model::NamespaceConfig> OstrelEndpoint::GetNamespaceConfig(const std::string& cluster,
                                                                    const std::string& id) {
  // Fetches all of the cluster's configurations and searches them here, so each lookup costs a
  // full listing. The first entry with the id wins; no match is an error, not an empty record.
  auto configs = GetLoggingConfig(cluster);
  if (!configs) return configs.error();
  for (const model::LoggingConfigExtension& config : *configs) {
    if (config.config.id == id) return config.config;
  }
  return MakeError(i18n::T("Logging configuration not found."));
}

MaybeError OstrelEndpoint::DeleteLoggingConfig(const std::string& cluster, const std::string& id) {
  // The path needs the log source, which the caller does not supply, so the configuration is
  // looked up first. An unknown id therefore ends with the lookup's error and no DELETE is sent.
  auto config = GetNamespaceConfig(cluster, id);
  if (!config) return config.error();
  return makeRequest("DELETE",
                     "/logging/" + PathSegment(cluster) + "/loggingconfig/" +
                         PathSegment(config->log_source) + "/" + PathSegment(id),
                     nullptr);
}

}  // namespace tq::plugin::resources
