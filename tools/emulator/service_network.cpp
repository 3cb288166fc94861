// Data centres, machine types, VLANs, subnets and ALBs.
#include <algorithm>

#include "emulator/service_api.h"
#include "model/cluster_subnet.h"

namespace tq::emulator {
namespace {

// An unknown data centre belongs to no region, so it gives false and needs no separate check by
// callers.
bool InRegion(const std::string& datacenter, const std::string& region) {
  const RegionInfo* r = RegionOfDatacenter(datacenter);
  return r != nullptr && r->name == region;
}

// On false the 404 is already sent. A data centre of another region is answered like one that does
// not exist.
bool RequireDatacenter(Call& call, const std::string& datacenter) {
  if (InRegion(datacenter, call.region)) return true;
  SendError(call, 404, kCodeNotFound,
            "The location '" + datacenter + "' is not a location of " + call.region + ".");
  return false;
}

// The handlers that add subnets share this test, and its message speaks of subnets only.
bool RequirePaid(Call& call, const ClusterEntry& cluster) {
  if (cluster.record.is_paid) return true;
  SendError(call, 400, kCodeLite, "Subnets cannot be added to a lite cluster.");
  return false;
}

void GetDatacenters(Call& call) {
  // The region is dereferenced directly, so call.region must be known before the handler runs.
  SendJSON(call, 200, FindRegion(call.region)->datacenters);
}

void GetDedicatedDatacenters(Call& call) {
  const Dedicated& dedicated = call.state.dedicated;
  if (!dedicated.enabled) {
    SendError(call, 400, kCodeNotDedicated, "The account is not a dedicated account.");
    return;
  }
  SendJSON(call, 200, dedicated.datacenters);
}

void GetMachineTypes(Call& call) {
  if (!RequireDatacenter(call, call.params[0])) return;
  // Listed in the service's order: prefixes descending, then by cores as numbers.
  model::MachineTypes types = MachineTypeCatalogue();
  model::SortMachineTypes(&types);
  SendJSON(call, 200, ListJSON(types));
}

void GetVLANs(Call& call) {
  if (!RequireDatacenter(call, call.params[0])) return;
  Json list = Json::array();
  for (const model::VLAN& v : call.state.vlans) {
    if (v.properties.location == call.params[0]) list.push_back(model::ToJSON(v));
  }
  SendJSON(call, 200, list);
}

// A subnet's region is worked out through its VLAN's data centre, so one whose VLAN cannot be
// found is left out. Subnets bound to a cluster are listed along with free ones.
void GetSubnets(Call& call) {
  Json list = Json::array();
  for (const model::Subnet& s : call.state.subnets) {
    const model::VLAN* vlan = FindVLAN(call.state, s.vlan_id);
    if (vlan != nullptr && InRegion(vlan->properties.location, call.region)) {
      list.push_back(model::ToJSON(s));
    }
  }
  SendJSON(call, 200, list);
}

// Orders a new subnet on a VLAN, where AddClusterSubnet binds one that already exists. The VLAN
// may be public or private but must be in the cluster's data centre.
void CreateClusterSubnet(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr || !RequirePaid(call, *cluster)) return;
  std::string size = QueryValue(call, "size");
  // Comparing text admits exactly four spellings, so std::stoi below cannot throw. A missing
  // parameter is refused as well.
  if (size != "8" && size != "16" && size != "32" && size != "64") {
    SendError(call, 400, kCodeInvalid, "The subnet size '" + size + "' is not 8, 16, 32 or 64.");
    return;
  }
  const model::VLAN* vlan = FindVLAN(call.state, call.params[1]);
  if (vlan == nullptr || vlan->properties.location != cluster->record.data_center) {
    SendError(
        call, 404, kCodeNotFound,
        "The VLAN " + call.params[1] + " is not a VLAN of " + cluster->record.data_center + ".");
    return;
  }
  // The copy keeps the VLAN's fields usable after MakePortableSubnet, which is handed the whole
  // modifiable state.
  model::VLAN chosen = *vlan;
  model::Subnet subnet = MakePortableSubnet(&call.state, chosen, std::stoi(size));
  subnet.properties.bound_cluster = cluster->record.id;
  model::SubnetConfigField field;
  field.id = subnet.id;
  field.cidr = subnet.properties.cidr;
  field.is_public = chosen.type == "public";
  field.ips.assign(subnet.ip_addresses.begin() + 2, subnet.ip_addresses.end() - 1);
  AttachSubnet(cluster, chosen.id, std::move(field));
  // The subnet is moved into the state last, after its ID, CIDR and addresses have been copied to
  // the cluster's field.
  call.state.subnets.push_back(std::move(subnet));
  Touch(cluster, call.now_ms);
  call.changed = true;
  SendEmpty(call, 201);
}

// The subnet must be free and its VLAN must be in the cluster's data centre. Nothing is changed
// until both tests have passed.
void AddClusterSubnet(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr || !RequirePaid(call, *cluster)) return;
  model::Subnet* subnet = nullptr;
  for (model::Subnet& s : call.state.subnets) {
    if (s.id == call.params[1]) subnet = &s;
  }
  if (subnet == nullptr) {
    SendError(call, 404, kCodeNotFound, "The subnet " + call.params[1] + " does not exist.");
    return;
  }
  // A subnet belongs to at most one cluster. Repeating the request for the same cluster is
  // therefore a conflict too, not a silent success.
  if (!subnet->properties.bound_cluster.empty()) {
    SendError(call, 409, kCodeConflict,
              "The subnet " + subnet->id + " is already bound to cluster " +
                  subnet->properties.bound_cluster + ".");
    return;
  }
  const model::VLAN* vlan = FindVLAN(call.state, subnet->vlan_id);
  if (vlan == nullptr || vlan->properties.location != cluster->record.data_center) {
    SendError(call, 400, kCodeInvalid,
              "The subnet " + subnet->id + " is not in " + cluster->record.data_center + ".");
    return;
  }
  // The pointer refers into state.subnets and stays valid because nothing in this handler adds to
  // that list or removes from it.
  subnet->properties.bound_cluster = cluster->record.id;
  model::SubnetConfigField field;
  field.id = subnet->id;
  field.cidr = subnet->properties.cidr;
  field.is_public = subnet->type == "public";
  // As in OrderSubnet, the first two addresses and the last are held back, and the size test
  // protects the iterator range.
  if (subnet->ip_addresses.size() > 3) {
    field.ips.assign(subnet->ip_addresses.begin() + 2, subnet->ip_addresses.end() - 1);
  }
  AttachSubnet(cluster, subnet->vlan_id, std::move(field));
  Touch(cluster, call.now_ms);
  call.changed = true;
  SendEmpty(call, 204);
}

void GetClusterUserSubnets(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  // The answer holds the cluster's VLANs with all their subnets, portable ones included; is_byoip
  // tells the user's own apart.
  SendJSON(call, 200, ListJSON(cluster->record.vlans));
}

bool ValidCIDR(const std::string& cidr) {
  size_t slash = cidr.find('/');
  if (slash == std::string::npos || !IsIPv4(cidr.substr(0, slash))) return false;
  std::string prefix = cidr.substr(slash + 1);
  // Allowing only one or two digits means std::stoi can neither throw nor overflow, and signs and
  // spaces are refused.
  if (prefix.empty() || prefix.size() > 2 ||
      !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int bits = std::stoi(prefix);
  return bits >= 1 && bits <= 32;
}

void AddClusterUserSubnet(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr || !RequirePaid(call, *cluster)) return;
  model::UserSubnet request;
  if (!DecodeBody(call, &request)) return;
  if (!ValidCIDR(request.cidr)) {
    SendError(call, 400, kCodeInvalid, "The CIDR '" + request.cidr + "' is not valid.");
    return;
  }
  const model::VLAN* vlan = FindVLAN(call.state, request.vlan_id);
  if (vlan == nullptr || vlan->type != "private" ||
      vlan->properties.location != cluster->record.data_center) {
    SendError(call, 400, kCodeInvalid,
              "The VLAN '" + request.vlan_id + "' is not a private VLAN of " +
                  cluster->record.data_center + ".");
    return;
  }
  // The search covers each VLAN of this cluster, not just the requested one, and compares CIDRs as
  // text.
  for (const model::VlanConfigField& v : cluster->record.vlans) {
    for (const model::SubnetConfigField& s : v.subnets) {
      if (s.cidr == request.cidr) {
        SendError(call, 409, kCodeConflict,
                  "The CIDR " + request.cidr + " is already bound to the cluster.");
        return;
      }
    }
  }
  model::SubnetConfigField field;
  // The ID is a running number on a fixed base, so 42 gives "1700042".
  field.id = std::to_string(1700000 + NextNumber(&call.state));
  field.cidr = request.cidr;
  // RemoveClusterUserSubnet removes only subnets with this flag. Unlike portable subnets, this one
  // is stored in the cluster's record alone and not in state.subnets.
  field.is_byoip = true;
  AttachSubnet(cluster, request.vlan_id, std::move(field));
  Touch(cluster, call.now_ms);
  call.changed = true;
  SendEmpty(call, 201);
}

void RemoveClusterUserSubnet(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  auto& vlans = cluster->record.vlans;
  for (auto v = vlans.begin(); v != vlans.end(); ++v) {
    if (v->id != call.params[2]) continue;
    for (auto s = v->subnets.begin(); s != v->subnets.end(); ++s) {
      // The flag is part of the match, so a portable subnet's ID ends in the 404 below.
      if (s->id == call.params[1] && s->is_byoip) {
        v->subnets.erase(s);
        // A VLAN entry goes with its last subnet. Erasing invalidates the iterators of both loops,
        // so the handler must return without going round again.
        if (v->subnets.empty()) vlans.erase(v);
        Touch(cluster, call.now_ms);
        call.changed = true;
        SendEmpty(call, 204);
        return;
      }
    }
  }
  SendError(
      call, 404, kCodeNotFound,
      "The cluster has no user subnet " + call.params[1] + " on VLAN " + call.params[2] + ".");
}

void GetALBTypes(Call& call) {
  SendJSON(call, 200, Json::array({"private", "public"}));
}

// The answer is put together from the cluster's record and its ALB list, which are stored
// separately.
void GetClusterALBs(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::ClusterALB answer;
  answer.id = cluster->record.id;
  answer.region = cluster->record.region;
  answer.data_center = cluster->record.data_center;
  answer.is_paid = cluster->record.is_paid;
  answer.ingress_hostname = cluster->record.ingress_hostname;
  answer.ingress_secret_name = cluster->record.ingress_secret_name;
  answer.albs = cluster->albs;
  SendJSON(call, 200, model::ToJSON(answer));
}

// ALB IDs carry their cluster's ID ("public-cr<cluster>-alb1").
model::ALBConfig* FindALB(Call& call, const std::string& id) {
  size_t cr = id.find("-cr");
  // The length test guarantees a full 32-character cluster ID behind "-cr". In "public-cr..." the
  // marker is at 6, so the ID starts at 9 and the text needs at least 41 characters.
  if (cr != std::string::npos && id.size() >= cr + 3 + 32) {
    if (ClusterEntry* c = FindCluster(&call.state, call.region, id.substr(cr + 3, 32))) {
      for (model::ALBConfig& alb : c->albs) {
        // The whole ID must match, so a right cluster with a wrong type or suffix still ends in
        // the 404. That error is sent here, and callers only return on null.
        if (alb.alb_id == id) return &alb;
      }
    }
  }
  SendError(call, 404, kCodeNotFound, "The ALB " + id + " could not be found.");
  return nullptr;
}

void GetALB(Call& call) {
  if (model::ALBConfig* alb = FindALB(call, call.params[0])) {
    SendJSON(call, 200, model::ToJSON(*alb));
  }
}

// The ALB is named in the body and not in the path. All checks come before the first change, so a
// refused request leaves the ALB as it was. It also serves to change the replicas or address of an
// ALB that is already enabled.
void EnableALB(Call& call) {
  model::ALBConfig request;
  if (!DecodeBody(call, &request)) return;
  if (request.alb_id.empty()) {
    SendError(call, 400, kCodeInvalid, "albID is required.");
    return;
  }
  if (!request.enable) {
    SendError(call, 400, kCodeInvalid, "To disable an ALB, delete it.");
    return;
  }
  model::ALBConfig* alb = FindALB(call, request.alb_id);
  if (alb == nullptr) return;
  // Leaving out the replicas means 2, the number MakeALB starts with, even if the ALB had another
  // count before.
  std::string replicas = request.num_of_instances.empty() ? "2" : request.num_of_instances;
  bool numeric = replicas.size() <= 2 && std::all_of(replicas.begin(), replicas.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  // The numeric test must come first: it limits the text to two digits, which keeps std::stoi from
  // throwing.
  if (!numeric || std::stoi(replicas) < 1 || std::stoi(replicas) > 10) {
    SendError(call, 400, kCodeInvalid, "The number of replicas must be from 1 to 10.");
    return;
  }
  if (!request.alb_ip.empty()) {
    if (alb->alb_type != "private") {
      SendError(call, 400, kCodeInvalid, "Only a private ALB takes a user-provided IP address.");
      return;
    }
    if (!IsIPv4(request.alb_ip)) {
      SendError(call, 400, kCodeInvalid, "'" + request.alb_ip + "' is not an IP address.");
      return;
    }
  }
  alb->enable = true;
  alb->state = "enabled";
  alb->num_of_instances = replicas;
  // An omitted address leaves the stored one in place.
  if (!request.alb_ip.empty()) alb->alb_ip = request.alb_ip;
  call.changed = true;
  SendJSON(call, 200, model::ToJSON(*alb));
}

// The ALB stays in the cluster's list with its address and replica count, so EnableALB can find it
// again. Disabling one that is already disabled also answers 204.
void DisableALB(Call& call) {
  model::ALBConfig* alb = FindALB(call, call.params[0]);
  if (alb == nullptr) return;
  alb->enable = false;
  alb->state = "disabled";
  call.changed = true;
  SendEmpty(call, 204);
}

}  // namespace

// Parameters follow the order in the path. For "clusters/{}/usersubnets/{}/vlans/{}" they are the
// cluster, the subnet and the VLAN, which is how RemoveClusterUserSubnet reads them.
void AddNetworkRoutes(std::vector<Route>* routes) {
  const Route table[] = {
      {"GET", "datacenters", Access::kUser, GetDatacenters},
      {"GET", "dedicated/datacenter", Access::kUser, GetDedicatedDatacenters},
      {"GET", "datacenters/{}/machine-types", Access::kUser, GetMachineTypes},
      {"GET", "datacenters/{}/vlans", Access::kUser, GetVLANs},
      {"GET", "subnets", Access::kUser, GetSubnets},
      {"POST", "clusters/{}/vlans/{}", Access::kUser, CreateClusterSubnet},
      {"PUT", "clusters/{}/subnets/{}", Access::kUser, AddClusterSubnet},
      {"GET", "clusters/{}/usersubnets", Access::kUser, GetClusterUserSubnets},
      {"POST", "clusters/{}/usersubnets", Access::kUser, AddClusterUserSubnet},
      {"DELETE", "clusters/{}/usersubnets/{}/vlans/{}", Access::kUser, RemoveClusterUserSubnet},
      {"GET", "alb/albtypes", Access::kUser, GetALBTypes},
      {"GET", "alb/clusters/{}", Access::kUser, GetClusterALBs},
      {"GET", "alb/albs/{}", Access::kUser, GetALB},
      {"POST", "alb/albs", Access::kUser, EnableALB},
      {"DELETE", "alb/albs/{}", Access::kUser, DisableALB},
  };
  routes->insert(routes->end(), std::begin(table), std::end(table));
}

}  // namespace tq::emulator
