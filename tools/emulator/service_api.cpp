/*
 * Builds the service's route table and holds helpers that the route handlers share. The table
 * joins the routes of each area once, and the server then searches it for each service request.
 * The helpers look up clusters and VLANs, read query values, check addresses and attach subnets.
 */
#include "emulator/service_api.h"

namespace tq::emulator {

// Built on first use, which C++ makes thread-safe, and constant afterwards, so pointers to its
// routes stay valid. Where two routes fit a request, the one added earlier wins.
const std::vector<Route>& ServiceRoutes() {
  static const std::vector<Route> kRoutes = [] {
    std::vector<Route> routes;
    AddClusterRoutes(&routes);
    AddNetworkRoutes(&routes);
    AddAccountRoutes(&routes);
    AddLoggingRoutes(&routes);
    return routes;
  }();
  return kRoutes;
}

// The error is already sent when this returns null, so callers just return.
ClusterEntry* RequireCluster(Call& call, const std::string& name_or_id) {
  ClusterEntry* cluster = FindCluster(&call.state, call.region, name_or_id);
  if (cluster == nullptr) {
    SendError(call, 404, kCodeClusterNotFound,
              "The specified cluster could not be found: " + name_or_id + ".");
  }
  return cluster;
}

std::string QueryValue(const Call& call, const char* name) {
  return call.request.has_param(name) ? call.request.get_param_value(name) : std::string();
}

bool IsIPv4(const std::string& text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string part =
        text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The length limit also keeps std::stoi from overflowing. "1..2" and a trailing dot give an
    // empty part and fail.
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
    }
    if (std::stoi(part) > 255) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

const model::VLAN* FindVLAN(const State& state, const std::string& id) {
  for (const model::VLAN& v : state.vlans) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

void AttachSubnet(ClusterEntry* cluster, const std::string& vlan_id,
                  model::SubnetConfigField subnet) {
  for (model::VlanConfigField& vlan : cluster->record.vlans) {
    if (vlan.id == vlan_id) {
      vlan.subnets.push_back(std::move(subnet));
      return;
    }
  }
  model::VlanConfigField vlan;
  vlan.id = vlan_id;
  vlan.subnets.push_back(std::move(subnet));
  cluster->record.vlans.push_back(std::move(vlan));
}

}  // namespace tq::emulator
