// Regions, configuration, messages, credentials, keys, webhooks, dedicated settings and
// service bindings.
#include <strings.h>

#include <algorithm>
#include <cctype>

#include "emulator/service_api.h"
#include "emulator/tokens.h"
#include "model/dedicated_config.h"

namespace tq::emulator {
namespace {

// All regions get this server's own URL, so clients stay on the emulator whichever region they
// choose.
void GetRegions(Call& call) {
  model::Regions answer;
  for (const RegionInfo& r : Regions()) answer.regions.push_back({r.name, r.alias, call.base_url});
  SendJSON(call, 200, model::ToJSON(answer));
}

// The API version is cut from the request path: in "/v1/config" the second slash is at index 3, so
// two characters from index 1 give "v1".
void GetConfig(Call& call) {
  Json names = Json::array();
  for (const RegionInfo& r : Regions()) names.push_back(r.name);
  SendJSON(call, 200,
           Json{{"environment", "emulator"},
                {"apiVersion", call.request.path.substr(1, call.request.path.find('/', 1) - 1)},
                {"regions", names},
                {"iamEndpoint", call.base_url},
                {"uaaEndpoint", call.base_url}});
}

// A region's own list replaces the general messages instead of adding to them, even when that list
// is empty.
void GetMessages(Call& call) {
  auto own = call.state.region_messages.find(call.region);
  SendJSON(call, 200,
           ListJSON(own != call.state.region_messages.end() ? own->second : call.state.messages));
}

// Only counts the resets; no key is created or stored.
void ResetAPIKey(Call& call) {
  ++call.state.api_key_resets;
  call.changed = true;
  SendEmpty(call, 204);
}

// The casts to unsigned char are needed because std::isspace is undefined for negative values.
// Text of nothing but white space becomes empty.
std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

void SetCredentials(Call& call) {
  std::string user = Trim(call.request.get_header_value("X-Auth-Fundara-Username"));
  std::string key = Trim(call.request.get_header_value("X-Auth-Fundara-APIKey"));
  // Checked after trimming, so a header holding only blanks counts as missing.
  if (user.empty() || key.empty()) {
    SendError(call, 400, kCodeInvalid,
              "The infrastructure user name and API key are both required.");
    return;
  }
  // Only the user name is kept: the emulator has no use for the key, and state files
  // should not hold secrets.
  call.state.infrastructure_username = user;
  call.changed = true;
  SendEmpty(call, 204);
}

// Also answers 204 when no user name was stored.
void UnsetCredentials(Call& call) {
  call.state.infrastructure_username.clear();
  call.changed = true;
  SendEmpty(call, 204);
}

// Nothing is stored until the cluster, body, type, URL and level have passed, so a refused request
// leaves the state as it was.
void RegisterWebhook(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::ClusterWebhook hook;
  if (!DecodeBody(call, &hook)) return;
  if (strcasecmp(hook.type.c_str(), "slack") != 0) {
    SendError(call, 400, kCodeInvalid, "The webhook type '" + hook.type + "' is not supported.");
    return;
  }
  // rfind with position 0 is a prefix test. Unlike the type and level, the scheme is compared with
  // case.
  if (hook.url.rfind("https://", 0) != 0 && hook.url.rfind("http://", 0) != 0) {
    SendError(call, 400, kCodeInvalid, "The webhook URL '" + hook.url + "' is not valid.");
    return;
  }
  // The default is filled in before the check. Case is ignored in the comparison, but the level is
  // stored as sent, so "critical" stays lower case.
  if (hook.level.empty()) hook.level = "Warning";
  if (strcasecmp(hook.level.c_str(), "Normal") != 0 &&
      strcasecmp(hook.level.c_str(), "Warning") != 0 &&
      strcasecmp(hook.level.c_str(), "Critical") != 0) {
    SendError(call, 400, kCodeInvalid, "The webhook level '" + hook.level + "' is not supported.");
    return;
  }
  // Replaces any ID from the body with that of the cluster found, since the path may hold the
  // cluster's name.
  hook.cluster_id = cluster->record.id;
  cluster->webhooks.push_back(hook);
  call.changed = true;
  SendEmpty(call, 201);
}

// A normal account gets 200 with empty strings and a null server list, not the error that
// RequireDedicated sends.
void GetDedicatedConfig(Call& call) {
  const Dedicated& d = call.state.dedicated;
  Json answer = Json::object();
  if (d.enabled) {
    answer = model::ToJSON(model::DedicatedConfig{d.domain, d.dns_ip});
    answer["dnsservers"] =
        model::ToJSON(model::DedicatedConfigDNSServers{d.dns_servers})["dnsservers"];
  } else {
    answer = Json{{"domain", ""}, {"dnsIp", ""}, {"dnsservers", nullptr}};
  }
  SendJSON(call, 200, answer);
}

// Sends the 400 itself, so callers only return when this is false.
bool RequireDedicated(Call& call) {
  if (call.state.dedicated.enabled) return true;
  SendError(call, 400, kCodeNotDedicated, "The account is not a dedicated account.");
  return false;
}

// Accepts the 8-4-4-4-12 form: 36 characters with dashes at indexes 8, 13, 18 and 23 and hex
// digits of either case elsewhere.
bool IsGUID(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Follows the Kubernetes label rule: 1 to 63 lower-case letters, digits or dashes, with no dash at
// either end. "team-1" passes; "Team" and "-a" do not. The empty test comes first because front()
// needs a character.
bool ValidNamespace(const std::string& name) {
  if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The binding of an instance (by name or ID) in a namespace of the cluster.
std::vector<Binding>::iterator FindBinding(ClusterEntry* cluster, const std::string& ns,
                                           const std::string& instance) {
  // Gives end() when there is no match. The iterator is valid only until the cluster's bindings
  // change.
  return std::find_if(cluster->bindings.begin(), cluster->bindings.end(), [&](const Binding& b) {
    return b.service.namespace_name == ns &&
           (b.service.service_name == instance || b.service.service_id == instance);
  });
}

// Shared by both bind routes. The dedicated form also needs a dedicated account and a service key
// from the caller. The checks come first and the binding is added last, so an error leaves the
// cluster unchanged.
void Bind(Call& call, bool dedicated) {
  if (dedicated && !RequireDedicated(call)) return;
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::ServiceBindRequest request;
  if (!DecodeBody(call, &request)) return;
  const std::string& instance = request.service_instance_name_or_id;
  if (instance.empty() || request.namespace_id.empty()) {
    SendError(call, 400, kCodeInvalid, "serviceInstanceGUID and namespaceID are required.");
    return;
  }
  if (!ValidNamespace(request.namespace_id)) {
    SendError(call, 400, kCodeInvalid,
              "'" + request.namespace_id + "' is not a valid Kubernetes namespace name.");
    return;
  }
  if (dedicated) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the check below. The key's contents are only checked, not kept.
    Json key = Json::parse(request.service_key_json, nullptr, false);
    if (request.service_key_guid.empty() || !key.is_object()) {
      SendError(call, 400, kCodeInvalid,
                "A dedicated binding needs serviceKeyGUID and a JSON object in serviceKeyJSON.");
      return;
    }
  }
  // The same instance may be bound in other namespaces; only a repeat in this one is a conflict.
  if (FindBinding(cluster, request.namespace_id, instance) != cluster->bindings.end()) {
    SendError(call, 409, kCodeConflict,
              "The service instance " + instance + " is already bound to namespace " +
                  request.namespace_id + ".");
    return;
  }
  Binding binding;
  model::BoundService& service = binding.service;
  // A GUID is kept as the ID and a name is made from its first eight characters: one starting
  // "1a2b3c4d-" is named "instance-1a2b3c4d".
  if (IsGUID(instance)) {
    service.service_id = instance;
    service.service_name = "instance-" + instance.substr(0, 8);
  } else {
    service.service_name = instance;
    // One instance keeps one ID across namespaces.
    for (const Binding& b : cluster->bindings) {
      if (b.service.service_name == instance) service.service_id = b.service.service_id;
    }
    // Reached with an empty ID only when no binding in this cluster has the name yet.
    if (service.service_id.empty()) service.service_id = NewUUID();
  }
  service.namespace_name = request.namespace_id;
  service.service_key_name = dedicated ? request.service_key_guid : "kube-" + service.service_name;
  // Stays empty for a normal binding, so Unbind does not count it as a user of a key.
  binding.key_guid = dedicated ? request.service_key_guid : "";
  std::string secret;
  // Letters become lower case and anything but letters and digits becomes a dash: "My DB_1" gives
  // "my-db-1", used in both the secret name and the host name.
  for (char c : service.service_name) {
    secret += std::isalnum(static_cast<unsigned char>(c))
                  ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                  : '-';
  }
  // Filled before the binding is moved into the cluster, because `service` refers into it and its
  // strings would be gone afterwards.
  model::ServiceBindResponse answer;
  answer.service_instance_guid = service.service_id;
  answer.namespace_id = service.namespace_name;
  answer.secret_name = "binding-" + secret;
  answer.binding =
      Base64(EncodeJSON(Json{{"instance", service.service_id},
                             {"url", "https://" + secret + ".service.emulator.invalid"}}));
  cluster->bindings.push_back(std::move(binding));
  call.changed = true;
  SendJSON(call, 201, model::ToJSON(answer));
}

void BindService(Call& call) {
  Bind(call, false);
}

void BindDedicatedService(Call& call) {
  Bind(call, true);
}

// Serves two routes. Without a namespace in the path there is one parameter and the whole list is
// returned; with one, only its bindings. No match gives an empty list, not 404.
void ListBoundServices(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  Json list = Json::array();
  for (const Binding& b : cluster->bindings) {
    if (call.params.size() < 2 || b.service.namespace_name == call.params[1]) {
      list.push_back(model::ToJSON(b.service));
    }
  }
  SendJSON(call, 200, list);
}

// Shared by both unbind routes. The path parameters are cluster, namespace and instance, and the
// instance may be given by name or ID.
void Unbind(Call& call, bool dedicated) {
  if (dedicated && !RequireDedicated(call)) return;
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  auto it = FindBinding(cluster, call.params[1], call.params[2]);
  if (it == cluster->bindings.end()) {
    SendError(call, 404, kCodeNotFound,
              "The service instance " + call.params[2] + " is not bound to namespace " +
                  call.params[1] + ".");
    return;
  }
  // Copied first, because erasing the binding invalidates the iterator.
  std::string key = it->key_guid;
  cluster->bindings.erase(it);
  call.changed = true;
  if (!dedicated) {
    SendEmpty(call, 204);
    return;
  }
  // Counts after the erase and across all clusters, so the removed binding does not keep its own
  // key in use. With two bindings on one key, the first unbind reports that the key should stay
  // and the second that it can be deleted.
  bool still_used = false;
  for (const auto& [seq, c] : call.state.clusters) {
    for (const Binding& b : c.bindings)
      still_used = still_used || (!key.empty() && b.key_guid == key);
  }
  model::ServiceUnbindResponse answer;
  answer.service_key_guid = key;
  answer.service_key_should_be_deleted = !still_used;
  SendJSON(call, 200, model::ToJSON(answer));
}

void UnbindService(Call& call) {
  Unbind(call, false);
}

void UnbindDedicatedService(Call& call) {
  Unbind(call, true);
}

}  // namespace

// Each {} in a pattern becomes one entry of call.params, from left to right, and handlers index
// them by position. Routes that use call.region must have user access, since Authorize is what
// sets the region.
void AddAccountRoutes(std::vector<Route>* routes) {
  const Route table[] = {
      {"GET", "regions", Access::kPublic, GetRegions},
      {"GET", "config", Access::kPublic, GetConfig},
      {"GET", "messages", Access::kUser, GetMessages},
      {"POST", "keys", Access::kUser, ResetAPIKey},
      {"POST", "credentials", Access::kUser, SetCredentials},
      {"DELETE", "credentials", Access::kUser, UnsetCredentials},
      {"POST", "clusters/{}/webhooks", Access::kUser, RegisterWebhook},
      {"GET", "dedicated/config", Access::kUser, GetDedicatedConfig},
      {"GET", "clusters/{}/services", Access::kUser, ListBoundServices},
      {"GET", "clusters/{}/services/{}", Access::kUser, ListBoundServices},
      {"POST", "clusters/{}/services", Access::kUser, BindService},
      {"POST", "dedicated/clusters/{}/services", Access::kUser, BindDedicatedService},
      {"DELETE", "clusters/{}/services/{}/{}", Access::kUser, UnbindService},
      {"DELETE", "dedicated/clusters/{}/services/{}/{}", Access::kUser, UnbindDedicatedService},
  };
  routes->insert(routes->end(), std::begin(table), std::end(table));
}

}  // namespace tq::emulator
