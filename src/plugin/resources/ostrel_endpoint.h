// OstrelEndpoint: the authenticated client of the service's REST API, one per command,
// with every API operation as one of its methods.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/alb.h"
#include "model/cluster.h"
#include "model/cluster_config.h"
#include "model/cluster_subnet.h"
#include "model/dedicated_config.h"
#include "model/json_field.h"
#include "model/kube_version.h"
#include "model/listing.h"
#include "model/logging_config.h"
#include "model/machine_type.h"
#include "model/service_binding.h"
#include "model/subnet.h"
#include "model/user_message.h"
#include "model/vlan.h"
#include "model/webhook.h"
#include "model/worker.h"
#include "sdk/encoding/field_table_fast.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/client.h"
#include "sdk/rest/request.h"
#include "sdk/rest/transport.h"

namespace tq::plugin::resources {

/// What `makeRequest` does with a successful answer: `decode` reads the body's JSON into
/// the caller's record and `encode` gives the record back as JSON for the trace. A default
/// `Result` reads nothing (the body is not even looked at) and traces null.
struct Result {
  std::function<MaybeError(const Json&)> decode;
  std::function<Json()> encode;
  /// A quick decoder of a large body, which may decline (see `rest::Record`).
  std::function<bool(std::string*)> fast = nullptr;
  /// For a download: a successful answer's body goes here unchanged instead. The request
  /// then carries the download's headers (see `newRequest`), and neither the request nor
  /// the answer is written to the trace.
  std::function<MaybeError(std::string_view)> download = nullptr;
};

/// A `Result` that decodes into `*out` (reset first) with the record's `model::FromJSON`
/// and traces it with its `model::ToJSON`.
template <typename Record>
Result ResultInto(Record* out) {
  return {[out](const Json& json) {
            *out = Record{};
            return model::FromJSON(json, out);
          },
          [out] { return model::ToJSON(*out); }};
}

/// `ResultInto` for a list of the records `table` describes: a large answer is decoded
/// straight into them.
template <typename Record>
Result ListResultInto(std::vector<Record>* out, const FieldTable& table) {
  Result result = ResultInto(out);
  result.fast = [out, &table](std::string* body) { return FastDecodeList(body, table, out); };
  return result;
}

/// A `Result` that reads a listing of the records `table` describes into `*out`: a large
/// answer straight into the records, which then view it; any other answer through its
/// document, which they then view.
template <typename Record>
Result ListingInto(model::Listing<Record>* out, const FieldTable& table) {
  Result result;
  result.decode = [out](const Json& json) {
    out->text->document = json;
    return model::FromJSON(out->text->document, &out->records);
  };
  result.encode = [out] { return model::ToJSON(out->records); };
  result.fast = [out, &table](std::string* body) {
    model::ListingText& text = *out->text;
    text.answer = std::move(*body);
    if (FastDecodeList(&text.answer, table, &out->records, &text.unescaped)) return true;
    *body = std::move(text.answer);
    text.unescaped.clear();
    return false;
  };
  return result;
}

/// A `Result` for an answer whose JSON value is read and then ignored.
Result DiscardedResult();

/// `text` escaped as one segment of a URL path: everything but letters, digits and "-._~"
/// as "%XX", and the segments "." and ".." with their dots escaped as well, so an ID never
/// reaches another resource.
std::string PathSegment(std::string_view text);

/// `value` as compact JSON.
MaybeError PrintJSON(const Json& value, std::string* out);

/// A request record as compact JSON for the trace; empty when it cannot be encoded.
std::string TraceJSON(const Json& value);

/// The service's REST API as one command sees it. Built by `GetOstrelEndpoint`; lives for
/// one command and is not shared between threads. Every operation returns its result or an
/// error (`Expected`), or only the error when it has no result. A failure answered by the
/// service with its error record gives an error that carries the record (`Error::record`)
/// and whose text is that record as compact JSON ("incidentID", "code", "description",
/// "recoveryCLI" and "recoveryUI" when not empty, "type").
class OstrelEndpoint {
 public:
  OstrelEndpoint() = default;
  OstrelEndpoint(OstrelEndpoint&&) = default;
  OstrelEndpoint& operator=(OstrelEndpoint&&) = default;

  /// The "Authorization" value as the host stores it ("Bearer ..."); replaced by a refresh.
  std::string access_token;
  /// The service endpoint, "/" and the API version.
  std::string base_url;
  /// The GUID of the context's current account.
  std::string account_id;
  /// The GUID of the context's current space; "" sends no "X-Auth-Resource-Space".
  std::string space_id;
  /// The IAM refresh token as it was when the endpoint was built.
  std::string refresh_token;
  /// Infrastructure credentials, sent only when not empty.
  std::string fundara_username;
  std::string fundara_api_key;
  /// The context the endpoint was built from (region, token refresh); not owned.
  sdk::plugin::PluginContext* context = nullptr;
  /// The transport every request and token renewal goes through; not owned, must be set.
  sdk::rest::HTTPClient* transport = nullptr;
  /// How the endpoint waits after a token refresh before using the new token.
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };

  /// The request for `method` on base URL + `path` with every header: "Authorization",
  /// "X-Auth-Refresh-Token", "X-Auth-Resource-Account", "X-Region" (even when empty),
  /// "X-Auth-Resource-Space" when there is a space, "Accept" and "Content-Type"
  /// "application/json", and the infrastructure headers when their values are not empty.
  /// `body`, when given, is sent as compact JSON. A `download` carries only
  /// "Authorization", "X-Auth-Refresh-Token", "X-Auth-Resource-Account" and "X-Region".
  sdk::rest::Request newRequest(const std::string& method, const std::string& path,
                                const Json* body, bool download = false) const;

  /// The REST client over `transport`, with the resource time-out on every phase of its
  /// requests. It adds no headers: `newRequest` sets them all.
  sdk::rest::Client client();

  /// When the context's IAM token is readable and expired, renews it through the context
  /// over `transport`, takes the new one and waits a second for it to become valid. A failed
  /// renewal gives "Login token is expired. Please update tokens using 'cv login' and try again". A
  /// token that cannot be read is left as it is.
  MaybeError refreshIAMTokenIfNeeded();

  /// Sends one request and reads its answer into `result`, tracing request and response
  /// with credentials masked. Errors: the service's error record (its text the record as
  /// compact JSON); "unable to connect to <URL>" when the exchange itself failed, with the
  /// transport error's kind, fault and reason; "Received unexpected response
  /// code: <code>" for an error answer with other JSON; the REST layer's errors unchanged.
  /// Downloads (`Result::download`) take this same path, token renewal included.
  MaybeError makeRequest(const std::string& method, const std::string& path, const Json* body,
                         const Result& result = {});

  // Clusters.
  /// GET /clusters.
  Expected<model::Listing<model::ClusterView>> GetAllClusters();
  /// GET /clusters/{cluster}?showResources={true|false}. With `status`, also the service's
  /// status text of the cluster, which the record does not keep ("" when there is none).
  Expected<model::Cluster> GetCluster(const std::string& cluster, bool show_resources,
                                      std::string* status = nullptr);
  /// POST /clusters with the configuration; the answer is read and ignored.
  MaybeError CreateCluster(const model::ClusterConfig& config);
  /// PUT /clusters/{cluster} with the command.
  MaybeError UpdateCluster(const std::string& cluster, const model::UpdateMasterCommand& command);
  /// DELETE /clusters/{cluster}?deleteResources={delete_resources}.
  MaybeError RemoveCluster(const std::string& cluster, const std::string& delete_resources);
  /// GET /kube-versions.
  Expected<model::KubeVersions> GetKubeVersions();

  // Workers.
  /// GET /clusters/{cluster}/workers.
  Expected<model::Workers> GetClusterWorkers(const std::string& cluster);
  /// `GetClusterWorkers` as a listing that views the answer, for printing it.
  Expected<model::Listing<model::WorkerView>> ListClusterWorkers(const std::string& cluster);
  /// GET /workers/{worker}.
  Expected<model::Worker> GetWorker(const std::string& worker);
  /// POST /clusters/{cluster}/workers with the configuration.
  MaybeError AddClusterWorkers(const std::string& cluster, const model::WorkerConfig& config);
  /// PUT /clusters/{cluster}/workers/{worker} with {"action": action}.
  MaybeError UpdateClusterWorker(const std::string& cluster, const std::string& worker,
                                 const std::string& action);
  /// DELETE /clusters/{cluster}/workers/{worker}.
  MaybeError RemoveClusterWorker(const std::string& cluster, const std::string& worker);

  // Service bindings.
  /// GET /clusters/{cluster}/services/{namespace}, or /clusters/{cluster}/services when the
  /// namespace is empty.
  Expected<model::BoundServices> ListBoundServices(const std::string& cluster,
                                                   const std::string& namespace_name);
  /// POST /clusters/{cluster}/services; the service key members are sent empty.
  Expected<model::ServiceBindResponse> BindServiceToNamespace(const std::string& cluster,
                                                              const std::string& namespace_name,
                                                              const std::string& service_instance);
  /// POST /dedicated/clusters/{cluster}/services with all four members.
  Expected<model::ServiceBindResponse> BindDedicatedServiceToNamespace(
      const std::string& cluster, const std::string& namespace_name,
      const std::string& service_instance, const std::string& service_key_guid,
      const std::string& service_key_json);
  /// DELETE /clusters/{cluster}/services/{namespace}/{service instance}.
  MaybeError UnbindServiceFromNamespace(const std::string& cluster,
                                        const std::string& namespace_name,
                                        const std::string& service_instance);
  /// DELETE /dedicated/clusters/{cluster}/services/{namespace}/{service instance}.
  Expected<model::ServiceUnbindResponse> UnbindDedicatedServiceFromNamespace(
      const std::string& cluster, const std::string& namespace_name,
      const std::string& service_instance);

  // Infrastructure, subnets and VLANs.
  /// GET /datacenters.
  Expected<std::vector<std::string>> GetDataCenters();
  /// GET /dedicated/datacenter.
  Expected<std::vector<std::string>> GetDedicatedDataCenters();
  /// GET /datacenters/{datacenter}/machine-types.
  Expected<model::MachineTypes> GetDataCenterMachineTypes(const std::string& datacenter);
  /// GET /datacenters/{datacenter}/vlans.
  Expected<std::vector<model::VLAN>> GetDataCenterVLANs(const std::string& datacenter);
  /// GET /subnets.
  Expected<std::vector<model::Subnet>> GetSubnets();
  /// POST /clusters/{cluster}/vlans/{vlan}?size={size}, no body.
  MaybeError CreateClusterSubnet(const std::string& cluster, const std::string& size,
                                 const std::string& vlan);
  /// PUT /clusters/{cluster}/subnets/{subnet}, no body.
  MaybeError AddClusterSubnet(const std::string& cluster, const std::string& subnet);
  /// GET /clusters/{cluster}/usersubnets.
  Expected<std::vector<model::VlanConfigField>> GetClusterUserSubnet(const std::string& cluster);
  /// POST /clusters/{cluster}/usersubnets with {"cidr", "vlan_id"}.
  MaybeError AddClusterUserSubnet(const std::string& cluster, const std::string& cidr,
                                  const std::string& vlan);
  /// DELETE /clusters/{cluster}/usersubnets/{subnet}/vlans/{vlan}.
  MaybeError RmClusterUserSubnet(const std::string& cluster, const std::string& subnet,
                                 const std::string& vlan);

  // Account and messages.
  /// POST /keys.
  MaybeError ResetAPIKey();
  /// POST /credentials; the credentials travel in the infrastructure headers.
  MaybeError SetCredentials();
  /// DELETE /credentials.
  MaybeError UnsetCredentials();
  /// GET /messages.
  Expected<std::vector<model::UserMessage>> GetMessages();
  /// POST /clusters/{cluster}/webhooks with the webhook.
  MaybeError RegisterWebhook(const std::string& cluster, const model::ClusterWebhook& webhook);
  /// Whether the account is a dedicated one: GET /dedicated/config read as DNS servers
  /// (true when the map is not empty and every name and server text is), else GET it again
  /// read as domain and DNS address (true when both are set). When the second request
  /// fails, its error instead (a caller reads that as "not dedicated").
  Expected<bool> IsDedicated();

  // ALBs.
  /// GET /alb/albtypes.
  Expected<std::vector<std::string>> GetALBTypes();
  /// GET /alb/clusters/{cluster}; the "alb" list of the answer.
  Expected<std::vector<model::ALBConfig>> GetClusterALBs(const std::string& cluster);
  /// GET /alb/albs/{alb}.
  Expected<model::ALBConfig> GetClusterALB(const std::string& alb);
  /// With "enable" true: POST /alb/albs with the configuration (answer read and ignored);
  /// else DELETE /alb/albs/{alb} without a body.
  MaybeError ConfigureALB(const std::string& alb, const model::ALBConfig& config);

  // Log forwarding.
  /// GET /logging/{cluster}/loggingconfig.
  Expected<std::vector<model::LoggingConfigExtension>> GetLoggingConfig(const std::string& cluster);
  /// POST /logging/{cluster}/loggingconfig/{logSource} with the configuration.
  Expected<model::LoggingConfigExtension> CreateLoggingConfig(const std::string& cluster,
                                                              const model::NamespaceConfig& config);
  /// PUT /logging/{cluster}/loggingconfig/{source}/{selector}: for an empty or "namespaces"
  /// log source, source "namespaces" (also in the body) and the namespace as selector; else
  /// the log source and the configuration's ID.
  Expected<model::LoggingConfigExtension> UpdateLoggingConfig(const std::string& cluster,
                                                              const model::NamespaceConfig& config);
  /// DELETE /logging/{cluster}/loggingconfig/namespaces/{namespace}.
  MaybeError DeleteNamespaceLoggingConfig(const std::string& cluster,
                                          const std::string& namespace_name);
  /// The first listed configuration whose ID is `id`, without its paths; none gives the
  /// translated "Logging configuration not found.".
  Expected<model::NamespaceConfig> GetNamespaceConfig(const std::string& cluster,
                                                      const std::string& id);
  /// Looks the configuration up with `GetNamespaceConfig`, then DELETE
  /// /logging/{cluster}/loggingconfig/{its logSource}/{id}.
  MaybeError DeleteLoggingConfig(const std::string& cluster, const std::string& id);

 private:
  /// `makeRequest` with the answer decoded into a fresh `Record`.
  template <typename Record>
  Expected<Record> fetch(const std::string& method, const std::string& path,
                         const Json* body = nullptr) {
    Record out;
    if (MaybeError err = makeRequest(method, path, body, ResultInto(&out))) return *err;
    return out;
  }
  /// `fetch` for a list of the records `table` describes (see `ListResultInto`).
  template <typename Record>
  Expected<std::vector<Record>> fetchList(const std::string& path, const FieldTable& table) {
    std::vector<Record> out;
    if (MaybeError err = makeRequest("GET", path, nullptr, ListResultInto(&out, table)))
      return *err;
    return out;
  }
  /// `fetch` for a listing of the records `table` describes (see `ListingInto`).
  template <typename Record>
  Expected<model::Listing<Record>> fetchListing(const std::string& path, const FieldTable& table) {
    model::Listing<Record> out;
    if (MaybeError err = makeRequest("GET", path, nullptr, ListingInto(&out, table))) return *err;
    return out;
  }
};

/// The endpoint for `context` and the infrastructure credentials (usually both empty):
/// token, account, space and refresh token read once from the context, the base URL from
/// the settings; every exchange goes through `http`.
OstrelEndpoint GetOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                                 const std::string& user = "", const std::string& key = "");

}  // namespace tq::plugin::resources
