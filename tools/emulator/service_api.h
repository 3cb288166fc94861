// The emulated service's REST API below its version segment ("/v1/..."): the route table
// and the helpers its handlers share. The handlers live in one file per area.
#pragma once

#include <string>
#include <vector>

#include "emulator/call.h"
#include "emulator/state.h"

namespace tq::emulator {

/// Every route of the API, relative to the version segment.
const std::vector<Route>& ServiceRoutes();

/// Clusters, master updates, kube versions, workers and configuration downloads.
void AddClusterRoutes(std::vector<Route>* routes);

/// Data centres, machine types, VLANs, subnets and ALBs.
void AddNetworkRoutes(std::vector<Route>* routes);

/// Regions, configuration, messages, credentials, keys, webhooks, dedicated settings and
/// service bindings.
void AddAccountRoutes(std::vector<Route>* routes);

/// Log forwarding configurations.
void AddLoggingRoutes(std::vector<Route>* routes);

/// The cluster named or identified by `name_or_id` in the caller's region; answers 404
/// and returns null when there is none.
ClusterEntry* RequireCluster(Call& call, const std::string& name_or_id);

/// The value of a query parameter, empty when absent.
std::string QueryValue(const Call& call, const char* name);

/// A JSON list of records, `[]` when empty (a top-level list is never null).
template <typename Record>
Json ListJSON(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const Record& r : records) out.push_back(ToJSON(r));
  return out;
}

/// Whether `text` is a dotted IPv4 address.
bool IsIPv4(const std::string& text);

/// The account VLAN with that ID, or null.
const model::VLAN* FindVLAN(const State& state, const std::string& id);

/// Adds a subnet to the cluster's VLAN list (creating the VLAN entry when needed).
void AttachSubnet(ClusterEntry* cluster, const std::string& vlan_id,
                  model::SubnetConfigField subnet);

}  // namespace tq::emulator
