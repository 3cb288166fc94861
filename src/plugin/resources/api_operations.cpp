// The API operations of OstrelEndpoint: each formats a path, wraps its arguments into a
// request record and hands both to makeRequest.
#include "plugin/i18n/i18n.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/rest/url.h"

namespace tq::plugin::resources {

std::string PathSegment(std::string_view text) {
  // Dot segments are spelled out too, or a client or server that normalises the path would
  // step out of the resource.
  if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Unreserved characters, and the few others a segment may hold that no server reads as
    // a separator ("*" is the all-namespaces selector).
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '*' || c == '!' || c == '(' || c == ')' ||
        c == '@' || c == ':') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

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
MaybeError OstrelEndpoint::GetAllClusters(model::Clusters* out) {
  return makeRequest("GET", "/clusters", nullptr, ListResultInto(out, model::kClusterFields));
}

MaybeError OstrelEndpoint::GetCluster(const std::string& cluster, bool show_resources,
                                      model::Cluster* out) {
  std::string path =
      "/clusters/" + PathSegment(cluster) + "?showResources=" + (show_resources ? "true" : "false");
  return makeRequest("GET", path, nullptr, ResultInto(out));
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
  return makeRequest("DELETE",
                     "/clusters/" + PathSegment(cluster) +
                         "?deleteResources=" + sdk::rest::QueryEscape(delete_resources),
                     nullptr);
}

MaybeError OstrelEndpoint::GetKubeVersions(model::KubeVersions* out) {
  return makeRequest("GET", "/kube-versions", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::GetClusterWorkers(const std::string& cluster, model::Workers* out) {
  return makeRequest("GET", "/clusters/" + PathSegment(cluster) + "/workers", nullptr,
                     ListResultInto(out, model::kWorkerFields));
}

MaybeError OstrelEndpoint::GetWorker(const std::string& worker, model::Worker* out) {
  return makeRequest("GET", "/workers/" + PathSegment(worker), nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::AddClusterWorkers(const std::string& cluster,
                                             const model::WorkerConfig& config) {
  Json body = model::ToJSON(config);
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/workers", &body);
}

MaybeError OstrelEndpoint::UpdateClusterWorker(const std::string& cluster,
                                               const std::string& worker,
                                               const std::string& action) {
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
MaybeError OstrelEndpoint::ListBoundServices(const std::string& cluster,
                                             const std::string& namespace_name,
                                             model::BoundServices* out) {
  std::string path = "/clusters/" + PathSegment(cluster) + "/services";
  if (!namespace_name.empty()) path += "/" + PathSegment(namespace_name);
  return makeRequest("GET", path, nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::BindServiceToNamespace(const std::string& cluster,
                                                  const std::string& namespace_name,
                                                  const std::string& service_instance,
                                                  model::ServiceBindResponse* out) {
  model::ServiceBindRequest request;
  request.service_instance_name_or_id = service_instance;
  request.namespace_id = namespace_name;
  Json body = model::ToJSON(request);
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/services", &body,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::BindDedicatedServiceToNamespace(const std::string& cluster,
                                                           const std::string& namespace_name,
                                                           const std::string& service_instance,
                                                           const std::string& service_key_guid,
                                                           const std::string& service_key_json,
                                                           model::ServiceBindResponse* out) {
  model::ServiceBindRequest request;
  request.service_instance_name_or_id = service_instance;
  request.namespace_id = namespace_name;
  request.service_key_json = service_key_json;
  request.service_key_guid = service_key_guid;
  Json body = model::ToJSON(request);
  return makeRequest("POST", "/dedicated/clusters/" + PathSegment(cluster) + "/services", &body,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::UnbindServiceFromNamespace(const std::string& cluster,
                                                      const std::string& namespace_name,
                                                      const std::string& service_instance) {
  return makeRequest("DELETE",
                     "/clusters/" + PathSegment(cluster) + "/services/" +
                         PathSegment(namespace_name) + "/" + PathSegment(service_instance),
                     nullptr);
}

MaybeError OstrelEndpoint::UnbindDedicatedServiceFromNamespace(const std::string& cluster,
                                                               const std::string& namespace_name,
                                                               const std::string& service_instance,
                                                               model::ServiceUnbindResponse* out) {
  return makeRequest("DELETE",
                     "/dedicated/clusters/" + PathSegment(cluster) + "/services/" +
                         PathSegment(namespace_name) + "/" + PathSegment(service_instance),
                     nullptr, ResultInto(out));
}

// Infrastructure, subnets and VLANs.
MaybeError OstrelEndpoint::GetDataCenters(std::vector<std::string>* out) {
  return makeRequest("GET", "/datacenters", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::GetDedicatedDataCenters(std::vector<std::string>* out) {
  return makeRequest("GET", "/dedicated/datacenter", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::GetDataCenterMachineTypes(const std::string& datacenter,
                                                     model::MachineTypes* out) {
  return makeRequest("GET", "/datacenters/" + PathSegment(datacenter) + "/machine-types", nullptr,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::GetDataCenterVLANs(const std::string& datacenter,
                                              std::vector<model::VLAN>* out) {
  return makeRequest("GET", "/datacenters/" + PathSegment(datacenter) + "/vlans", nullptr,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::GetSubnets(std::vector<model::Subnet>* out) {
  return makeRequest("GET", "/subnets", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::CreateClusterSubnet(const std::string& cluster, const std::string& size,
                                               const std::string& vlan) {
  return makeRequest("POST",
                     "/clusters/" + PathSegment(cluster) + "/vlans/" + PathSegment(vlan) +
                         "?size=" + sdk::rest::QueryEscape(size),
                     nullptr);
}

MaybeError OstrelEndpoint::AddClusterSubnet(const std::string& cluster, const std::string& subnet) {
  return makeRequest("PUT", "/clusters/" + PathSegment(cluster) + "/subnets/" + PathSegment(subnet),
                     nullptr);
}

MaybeError OstrelEndpoint::GetClusterUserSubnet(const std::string& cluster,
                                                std::vector<model::VlanConfigField>* out) {
  return makeRequest("GET", "/clusters/" + PathSegment(cluster) + "/usersubnets", nullptr,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::AddClusterUserSubnet(const std::string& cluster, const std::string& cidr,
                                                const std::string& vlan) {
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
  return makeRequest("POST", "/credentials", nullptr);
}

MaybeError OstrelEndpoint::UnsetCredentials() {
  return makeRequest("DELETE", "/credentials", nullptr);
}

MaybeError OstrelEndpoint::GetMessages(std::vector<model::UserMessage>* out) {
  return makeRequest("GET", "/messages", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::RegisterWebhook(const std::string& cluster,
                                           const model::ClusterWebhook& webhook) {
  Json body = model::ToJSON(webhook);
  return makeRequest("POST", "/clusters/" + PathSegment(cluster) + "/webhooks", &body);
}

MaybeError OstrelEndpoint::IsDedicated(bool* out) {
  *out = false;
  model::DedicatedConfigDNSServers servers;
  if (!makeRequest("GET", "/dedicated/config", nullptr, ResultInto(&servers)) &&
      UsableDNSServers(servers)) {
    *out = true;
    return std::nullopt;
  }
  model::DedicatedConfig config;
  if (MaybeError err = makeRequest("GET", "/dedicated/config", nullptr, ResultInto(&config)))
    return err;
  *out = !config.domain.empty() && !config.dns_ip.empty();
  return std::nullopt;
}

// ALBs.
MaybeError OstrelEndpoint::GetALBTypes(std::vector<std::string>* out) {
  return makeRequest("GET", "/alb/albtypes", nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::GetClusterALBs(const std::string& cluster,
                                          std::vector<model::ALBConfig>* out) {
  model::ClusterALB answer;
  if (MaybeError err =
          makeRequest("GET", "/alb/clusters/" + PathSegment(cluster), nullptr, ResultInto(&answer)))
    return err;
  *out = std::move(answer.albs);
  return std::nullopt;
}

MaybeError OstrelEndpoint::GetClusterALB(const std::string& alb, model::ALBConfig* out) {
  return makeRequest("GET", "/alb/albs/" + PathSegment(alb), nullptr, ResultInto(out));
}

MaybeError OstrelEndpoint::ConfigureALB(const std::string& alb, const model::ALBConfig& config) {
  if (!config.enable) return makeRequest("DELETE", "/alb/albs/" + PathSegment(alb), nullptr);
  Json body = model::ToJSON(config);
  return makeRequest("POST", "/alb/albs", &body, DiscardedResult());
}

// Log forwarding.
MaybeError OstrelEndpoint::GetLoggingConfig(const std::string& cluster,
                                            std::vector<model::LoggingConfigExtension>* out) {
  return makeRequest("GET", "/logging/" + PathSegment(cluster) + "/loggingconfig", nullptr,
                     ResultInto(out));
}

MaybeError OstrelEndpoint::CreateLoggingConfig(const std::string& cluster,
                                               const model::NamespaceConfig& config,
                                               model::LoggingConfigExtension* out) {
  Json body = model::ToJSON(config);
  return makeRequest(
      "POST",
      "/logging/" + PathSegment(cluster) + "/loggingconfig/" + PathSegment(config.log_source),
      &body, ResultInto(out));
}

MaybeError OstrelEndpoint::UpdateLoggingConfig(const std::string& cluster,
                                               const model::NamespaceConfig& config,
                                               model::LoggingConfigExtension* out) {
  model::NamespaceConfig sent = config;
  std::string selector;
  if (sent.log_source.empty() || sent.log_source == "namespaces") {
    sent.log_source = "namespaces";
    selector = sent.namespace_name;
  } else {
    selector = sent.id;
  }
  Json body = model::ToJSON(sent);
  return makeRequest("PUT",
                     "/logging/" + PathSegment(cluster) + "/loggingconfig/" +
                         PathSegment(sent.log_source) + "/" + PathSegment(selector),
                     &body, ResultInto(out));
}

MaybeError OstrelEndpoint::DeleteNamespaceLoggingConfig(const std::string& cluster,
                                                        const std::string& namespace_name) {
  return makeRequest("DELETE",
                     "/logging/" + PathSegment(cluster) + "/loggingconfig/namespaces/" +
                         PathSegment(namespace_name),
                     nullptr);
}

MaybeError OstrelEndpoint::GetNamespaceConfig(const std::string& cluster, const std::string& id,
                                              model::NamespaceConfig* out) {
  std::vector<model::LoggingConfigExtension> configs;
  if (MaybeError err = GetLoggingConfig(cluster, &configs)) return err;
  for (const model::LoggingConfigExtension& config : configs) {
    if (config.config.id == id) {
      *out = config.config;
      return std::nullopt;
    }
  }
  return MakeError(i18n::T("Logging configuration not found."));
}

MaybeError OstrelEndpoint::DeleteLoggingConfig(const std::string& cluster, const std::string& id) {
  model::NamespaceConfig config;
  if (MaybeError err = GetNamespaceConfig(cluster, id, &config)) return err;
  return makeRequest("DELETE",
                     "/logging/" + PathSegment(cluster) + "/loggingconfig/" +
                         PathSegment(config.log_source) + "/" + PathSegment(id),
                     nullptr);
}

}  // namespace tq::plugin::resources
