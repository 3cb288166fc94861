// Log forwarding configurations: namespace configurations (keyed by namespace, "*" for
// all) and log-source configurations (keyed by a service-assigned ID).
#include <algorithm>
#include <map>

#include "emulator/service_api.h"
#include "model/logging_config.h"

namespace tq::emulator {
namespace {

// This source has rules of its own: its configurations are found by namespace name, while those of
// other sources are found by ID.
constexpr char kNamespaces[] = "namespaces";

// The log sources the service forwards, with the files each covers.
const std::vector<std::string>* SourcePaths(const std::string& source) {
  // The map is built once and never changed, so the returned pointers stay valid for the life of
  // the program. "namespaces" has an empty list, which still means a known source; null means an
  // unknown one.
  static const std::map<std::string, std::vector<std::string>> kSources = {
      {"application", {"/var/log/apps/**/*.log", "/var/log/apps/**/*.err"}},
      {"worker", {"/var/log/syslog", "/var/log/auth.log"}},
      {"kubernetes", {"/var/log/kubelet.log", "/var/log/kube-proxy.log"}},
      {"ingress",
       {"/var/log/alb/ids/*.log", "/var/log/alb/ids/*.err", "/var/log/alb/customerlogs/*.log",
        "/var/log/alb/customerlogs/*.err"}},
      {kNamespaces, {}},
  };
  auto it = kSources.find(source);
  return it == kSources.end() ? nullptr : &it->second;
}

// Checks the path's log source and the body's forwarding settings.
bool CheckConfig(Call& call, const std::string& source, model::NamespaceConfig* config) {
  if (source.empty() || SourcePaths(source) == nullptr) {
    SendError(call, 400, kCodeInvalid,
              "The log source '" + source +
                  "' is not one of application, worker, kubernetes, ingress, namespaces.");
    return false;
  }
  // A body may leave out its log source and take the path's. On success log_source therefore
  // equals the path's source, which the callers rely on.
  if (config->log_source.empty()) config->log_source = source;
  if (config->log_source != source) {
    SendError(call, 400, kCodeInvalid,
              "The body's log source '" + config->log_source + "' differs from the path's '" +
                  source + "'.");
    return false;
  }
  if (config->logging_type != "syslog" && config->logging_type != "nuvari") {
    SendError(call, 400, kCodeInvalid,
              "The logging type '" + config->logging_type + "' is not syslog or nuvari.");
    return false;
  }
  // The server's name and port are checked for syslog only; for "nuvari" they are accepted as
  // sent.
  if (config->logging_type == "syslog") {
    if (config->hostname.empty()) {
      SendError(call, 400, kCodeInvalid, "remoteLogServer is required for syslog.");
      return false;
    }
    if (config->port < 1 || config->port > 65535) {
      SendError(call, 400, kCodeInvalid, "remoteLogPort must be from 1 to 65535.");
      return false;
    }
  }
  return true;
}

// The selector is a namespace name for the "namespaces" source and an ID for the others. The
// pointer refers into cluster->logging and is valid only until that list changes.
model::LoggingConfigExtension* FindConfig(ClusterEntry* cluster, const std::string& source,
                                          const std::string& selector) {
  for (model::LoggingConfigExtension& c : cluster->logging) {
    // An entry with no log source counts as a namespace configuration.
    bool namespaces = c.config.log_source == kNamespaces || c.config.log_source.empty();
    // && binds tighter than ?:, so each branch is a complete test of source and selector.
    if (source == kNamespaces ? namespaces && c.config.namespace_name == selector
                              : c.config.log_source == source && c.config.id == selector) {
      return &c;
    }
  }
  return nullptr;
}

void GetLoggingConfig(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  SendJSON(call, 200, ListJSON(cluster->logging));
}

void CreateLoggingConfig(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::NamespaceConfig config;
  // The two checks run in order and each sends its own error, so a body that cannot be decoded
  // never reaches CheckConfig.
  if (!DecodeBody(call, &config) || !CheckConfig(call, call.params[1], &config)) return;
  // Only namespaces must be unique, as their name is their key. Other sources may have several
  // configurations, told apart by the ID given below.
  if (config.log_source == kNamespaces) {
    if (config.namespace_name.empty()) {
      SendError(call, 400, kCodeInvalid, "A namespace configuration needs a namespace.");
      return;
    }
    if (FindConfig(cluster, kNamespaces, config.namespace_name) != nullptr) {
      SendError(call, 409, kCodeConflict,
                "The namespace " + config.namespace_name + " already has a configuration.");
      return;
    }
  }
  model::LoggingConfigExtension stored;
  stored.config = config;
  // An ID sent in the body is overwritten here.
  stored.config.id = NewUUID();
  // The dereference relies on CheckConfig having refused unknown sources.
  stored.paths = *SourcePaths(config.log_source);
  cluster->logging.push_back(stored);
  call.changed = true;
  SendJSON(call, 201, model::ToJSON(stored));
}

// For a namespace this creates the configuration if there is none; for other sources a missing one
// is a 404, because their IDs are handed out by the service.
void UpdateLoggingConfig(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  const std::string& source = call.params[1];
  const std::string& selector = call.params[2];
  model::NamespaceConfig config;
  if (!DecodeBody(call, &config) || !CheckConfig(call, source, &config)) return;
  model::LoggingConfigExtension* stored = FindConfig(cluster, source, selector);
  if (source == kNamespaces) {
    // The body may omit the namespace or repeat the path's. For path "dev", a body naming "prod"
    // is refused.
    if (selector.empty() || (!config.namespace_name.empty() && config.namespace_name != selector)) {
      SendError(call, 400, kCodeInvalid, "The body's namespace differs from the path's.");
      return;
    }
    config.namespace_name = selector;
    if (stored == nullptr) {
      model::LoggingConfigExtension created;
      created.config = config;
      created.config.id = NewUUID();
      cluster->logging.push_back(created);
      call.changed = true;
      // Creating through this route answers 200, the same as replacing.
      SendJSON(call, 200, model::ToJSON(created));
      return;
    }
  } else if (stored == nullptr) {
    SendError(call, 404, kCodeNotFound,
              "The cluster has no " + source + " logging configuration " + selector + ".");
    return;
  }
  // The body replaces the whole configuration, so the stored ID is carried over first; otherwise
  // the entry could no longer be found by it. For sources other than namespaces the stored
  // namespace is kept as well, whatever the body says.
  config.id = stored->config.id;
  if (source != kNamespaces) config.namespace_name = stored->config.namespace_name;
  stored->config = config;
  call.changed = true;
  SendJSON(call, 200, model::ToJSON(*stored));
}

void DeleteLoggingConfig(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::LoggingConfigExtension* stored = FindConfig(cluster, call.params[1], call.params[2]);
  if (stored == nullptr) {
    SendError(
        call, 404, kCodeNotFound,
        "The cluster has no " + call.params[1] + " logging configuration " + call.params[2] + ".");
    return;
  }
  // FindConfig returns a pointer, and subtracting data() turns it into an index: the third entry
  // gives 2. No other change to the list may come between the search and this line.
  cluster->logging.erase(cluster->logging.begin() + (stored - cluster->logging.data()));
  call.changed = true;
  SendEmpty(call, 204);
}

}  // namespace

// The parameters are the cluster, the log source and the selector, in that order, which is how the
// handlers index them.
void AddLoggingRoutes(std::vector<Route>* routes) {
  const Route table[] = {
      {"GET", "logging/{}/loggingconfig", Access::kUser, GetLoggingConfig},
      {"POST", "logging/{}/loggingconfig/{}", Access::kUser, CreateLoggingConfig},
      {"PUT", "logging/{}/loggingconfig/{}/{}", Access::kUser, UpdateLoggingConfig},
      {"DELETE", "logging/{}/loggingconfig/{}/{}", Access::kUser, DeleteLoggingConfig},
  };
  routes->insert(routes->end(), std::begin(table), std::end(table));
}

}  // namespace tq::emulator
