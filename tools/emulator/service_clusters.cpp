// Clusters, master updates, kube versions, workers and configuration downloads.
#include <algorithm>
#include <cctype>

#include "emulator/kube_api.h"
#include "emulator/kubeconfig.h"
#include "emulator/service_api.h"
#include "emulator/tokens.h"
#include "model/cluster_config.h"

namespace tq::emulator {
namespace {

// The rule is one to 64 characters, starting with a letter, so "a-1" passes while "1a" fails on
// its first character.
bool ValidClusterName(const std::string& name) {
  // The emptiness test comes first because the same condition goes on to read name[0]. The cast
  // matters because std::isalpha has undefined behaviour for negative values, which a plain char
  // can hold for non-ASCII bytes.
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// The match is exact and case-sensitive. The lookup takes no data centre, so a type is accepted or
// refused alike wherever the workers are to stand.
bool KnownMachineType(const std::string& name) {
  // Binding to a const reference keeps the catalogue alive for both iterators, even if the call
  // returns a temporary.
  const model::MachineTypes& types = MachineTypeCatalogue();
  return std::any_of(types.begin(), types.end(),
                     [&](const model::MachineType& t) { return t.name == name; });
}

// Checks a VLAN named in a request against the account's VLANs of the data centre.
bool CheckVLAN(Call& call, const std::string& id, const std::string& datacenter, const char* type) {
  // An empty ID means the request names no VLAN. It passes here so that the handlers can fill in
  // defaults afterwards.
  if (id.empty()) return true;
  const model::VLAN* vlan = FindVLAN(call.state, id);
  // A VLAN of the wrong type or data centre gets the same answer as one that does not exist. On
  // false the error is already in the response, so callers must return without sending anything
  // else.
  if (vlan == nullptr || vlan->properties.location != datacenter || vlan->type != type) {
    SendError(
        call, 400, kCodeInvalid,
        "The " + std::string(type) + " VLAN " + id + " is not available in " + datacenter + ".");
    return false;
  }
  return true;
}

// A VLAN of the data centre's defaults.
std::string DefaultVLAN(const State& state, const std::string& datacenter, const char* type) {
  // The first match in the order of state.vlans wins, so that order decides which VLAN becomes the
  // default. The result is empty when nothing matches, and callers treat that as having no VLAN of
  // the type.
  for (const model::VLAN& v : state.vlans) {
    if (v.properties.location == datacenter && v.type == type) return v.id;
  }
  return "";
}

// Only deletion counts as busy: a cluster that is deploying or updating still accepts new workers
// through AddClusterWorkers.
bool Busy(const ClusterEntry& cluster) {
  return cluster.record.state == "deleting";
}

// Orders a portable subnet on `vlan_id` for the cluster.
void OrderSubnet(State* state, ClusterEntry* cluster, const std::string& vlan_id, int size) {
  // An unknown VLAN means nothing is ordered and nothing is reported.
  const model::VLAN* vlan = FindVLAN(*state, vlan_id);
  if (vlan == nullptr) return;
  model::Subnet subnet = MakePortableSubnet(state, *vlan, size);
  // The binding is kept in two places, here on the subnet and in the cluster's record through
  // AttachSubnet. Both must be written together, because AddClusterSubnet relies on bound_cluster
  // to refuse a subnet that is already taken.
  subnet.properties.bound_cluster = cluster->record.id;
  model::SubnetConfigField field;
  field.id = subnet.id;
  field.cidr = subnet.properties.cidr;
  field.is_public = vlan->type == "public";
  // The first two addresses and the last one are left out, so a list of 8 gives the five at
  // indexes 2 to 6. The size test keeps begin() + 2 from passing end() - 1; shorter lists leave
  // ips empty.
  if (subnet.ip_addresses.size() > 3) {
    field.ips.assign(subnet.ip_addresses.begin() + 2, subnet.ip_addresses.end() - 1);
  }
  // Both moves come last: the field has copied the subnet's ID and CIDR by now, and neither object
  // is read again.
  AttachSubnet(cluster, vlan_id, std::move(field));
  state->subnets.push_back(std::move(subnet));
}

// The ID has the form "public-cr<cluster ID>-alb1". FindALB cuts the cluster's ID out from behind
// "-cr", so the layout cannot change here alone.
model::ALBConfig MakeALB(const ClusterEntry& cluster, const char* type, bool enabled,
                         int64_t now_ms) {
  model::ALBConfig alb;
  alb.alb_id = std::string(type) + "-cr" + cluster.record.id + "-alb1";
  alb.cluster_id = cluster.record.id;
  alb.alb_type = type;
  alb.enable = enabled;
  // The flag and the state text say the same thing twice; EnableALB and DisableALB also set them
  // as a pair.
  alb.state = enabled ? "enabled" : "disabled";
  alb.created_date = FormatServiceTime(now_ms);
  alb.num_of_instances = "2";
  alb.location = cluster.record.data_center;
  return alb;
}

// A cached listing: the shared buffer is written out after the lock is released; it never
// changes.
void SendShared(Call& call, std::shared_ptr<const std::string> listing) {
  call.response.status = 200;
  call.response.set_content_provider(
      listing->size(), "application/json",
      [listing](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(listing->data() + offset, std::min(length, listing->size() - offset));
      });
}

void GetAllClusters(Call& call) {
  SendShared(call, ClusterListing(&call.state, call.region));
}

void GetCluster(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  if (QueryValue(call, "showResources") == "true") {
    SendJSON(call, 200, ClusterJSON(*cluster, true));
  } else {
    SendEncodedJSON(call, 200, ListingJSON(cluster));
  }
}

void CreateCluster(Call& call) {
  model::ClusterConfig config;
  if (!DecodeBody(call, &config)) return;
  State& state = call.state;
  if (!ValidClusterName(config.name)) {
    SendError(call, 400, kCodeInvalid,
              "The cluster name '" + config.name +
                  "' is not valid: it must start with a letter and hold only letters, digits, "
                  "'-' and '_'.");
    return;
  }
  if (FindCluster(&state, call.region, config.name) != nullptr) {
    SendError(call, 409, kCodeConflict,
              "A cluster named " + config.name + " already exists in " + call.region + ".");
    return;
  }
  model::WorkerConfig workers = config.worker_config;
  if (workers.machine_type.empty()) workers.machine_type = "free";
  bool lite = workers.machine_type == "free";
  const RegionInfo* region = FindRegion(call.region);
  std::string datacenter = config.data_center;
  if (lite) {
    datacenter = region->datacenters.front();
    if (workers.worker_num > 1) {
      SendError(call, 400, kCodeLite, "A lite cluster has exactly one worker.");
      return;
    }
    workers.worker_num = 1;
    workers.private_vlan.clear();
    workers.public_vlan.clear();
  } else {
    // A dedicated account's clusters stand where its infrastructure is; it names no location.
    if (datacenter.empty() && state.dedicated.enabled && !state.dedicated.datacenters.empty()) {
      datacenter = state.dedicated.datacenters.front();
    }
    if (datacenter.empty() || RegionOfDatacenter(datacenter) != region) {
      SendError(call, 400, kCodeInvalid,
                "The location '" + datacenter + "' is not a location of " + call.region + ".");
      return;
    }
    if (!KnownMachineType(workers.machine_type)) {
      SendError(
          call, 400, kCodeInvalid,
          "The machine type " + workers.machine_type + " is not offered in " + datacenter + ".");
      return;
    }
    if (workers.worker_num < 1) {
      SendError(call, 400, kCodeInvalid, "The number of workers must be at least 1.");
      return;
    }
    if (!CheckVLAN(call, workers.private_vlan, datacenter, "private") ||
        !CheckVLAN(call, workers.public_vlan, datacenter, "public")) {
      return;
    }
    if (workers.private_vlan.empty() && workers.public_vlan.empty()) {
      workers.private_vlan = DefaultVLAN(state, datacenter, "private");
      workers.public_vlan = DefaultVLAN(state, datacenter, "public");
    }
  }
  if (workers.isolation.empty()) workers.isolation = "public";
  if (workers.isolation != "public" && workers.isolation != "private") {
    SendError(call, 400, kCodeInvalid,
              "The isolation '" + workers.isolation + "' is not 'public' or 'private'.");
    return;
  }
  model::KubeVersion version = DefaultKubeVersion(state);
  if (!config.master_version.empty() &&
      !ResolveKubeVersion(state, config.master_version, &version)) {
    SendError(call, 400, kCodeInvalid,
              "The Kubernetes version " + config.master_version + " is not offered.");
    return;
  }
  model::KubeVersion target = DefaultKubeVersion(state);
  if (model::KubeVersionLess(target, version)) target = version;

  ClusterEntry entry;
  model::Cluster& c = entry.record;
  c.id = RandomHex(16);
  c.name = config.name;
  c.region = call.region;
  c.data_center = datacenter;
  c.location = region->metro;
  NextNumber(&state);  // the numbering of addresses stays as it was
  c.server_url = KubeServerURL(state.settings.kube_url, c.id);
  c.state = "deploying";
  c.created_date = FormatServiceTime(call.now_ms);
  c.modified_date = c.created_date;
  c.is_paid = !lite;
  c.master_version = MasterVersionText(version);
  c.target_version = model::ToString(target);
  if (!lite) {
    c.ingress_hostname = c.name + "." + call.region + ".tq.emulator.invalid";
    c.ingress_secret_name = c.name;
  }
  entry.machine_type = workers.machine_type;
  entry.isolation = workers.isolation;
  entry.private_vlan = workers.private_vlan;
  entry.public_vlan = workers.public_vlan;
  Schedule(&state, &entry.next, call.now_ms, "normal", "", false, Change::kDeploy);
  ClusterEntry* cluster = AddCluster(&state, std::move(entry));
  if (!lite) {
    if (!config.no_subnet) {
      if (!cluster->public_vlan.empty()) OrderSubnet(&state, cluster, cluster->public_vlan, 8);
      if (!cluster->private_vlan.empty()) OrderSubnet(&state, cluster, cluster->private_vlan, 8);
    }
    cluster->albs.push_back(MakeALB(*cluster, "private", false, call.now_ms));
    if (!cluster->public_vlan.empty()) {
      cluster->albs.push_back(MakeALB(*cluster, "public", true, call.now_ms));
    }
  }
  AddWorkers(&state, cluster, workers.worker_num, workers, call.now_ms, false);
  call.changed = true;
  SendJSON(call, 201, Json{{"id", cluster->record.id}});
}

void UpdateCluster(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::UpdateMasterCommand command;
  if (!DecodeBody(call, &command)) return;
  if (command.action != "update") {
    SendError(call, 400, kCodeInvalid, "The action '" + command.action + "' is not supported.");
    return;
  }
  if (cluster->record.state != "normal") {
    SendError(call, 409, kCodeNotReady,
              "The cluster is " + cluster->record.state + "; try again when it is normal.");
    return;
  }
  State& state = call.state;
  model::KubeVersion version = DefaultKubeVersion(state);
  if (!command.version.empty() && !ResolveKubeVersion(state, command.version, &version)) {
    SendError(call, 400, kCodeInvalid,
              "The Kubernetes version " + command.version + " is not offered.");
    return;
  }
  model::KubeVersion current;
  ResolveKubeVersion(state, cluster->record.master_version, &current);
  if (!command.force) {
    if (model::KubeVersionLess(version, current)) {
      SendError(call, 400, kCodeInvalid,
                "The master cannot go back from " + model::ToString(current) + " to " +
                    model::ToString(version) + ".");
      return;
    }
    if (version.major == current.major && version.minor > current.minor + 1) {
      SendError(call, 400, kCodeInvalid,
                "The update from " + model::ToString(current) + " to " + model::ToString(version) +
                    " skips a minor version; force it to go ahead.");
      return;
    }
  }
  model::KubeVersion target = DefaultKubeVersion(state);
  if (model::KubeVersionLess(target, version)) target = version;
  cluster->record.state = "updating";
  cluster->record.master_version = MasterVersionText(version);
  cluster->record.target_version = model::ToString(target);
  RefreshWorkers(cluster);
  Touch(cluster, call.now_ms);
  Schedule(&state, &cluster->next, call.now_ms, "normal", "", false, Change::kUpdate);
  call.changed = true;
  SendEmpty(call, 204);
}

void DeleteCluster(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  std::string resources = QueryValue(call, "deleteResources");
  if (!resources.empty() && resources != "true" && resources != "false") {
    SendError(call, 400, kCodeInvalid, "deleteResources must be true or false.");
    return;
  }
  if (cluster->record.state != "deleting") {
    ReleaseSubnets(&call.state, cluster->record.id, resources == "true");
    cluster->record.state = "deleting";
    for (WorkerEntry& w : cluster->workers) {
      w.record.state = "deleting";
      w.record.status = "Deleting";
      w.next = Transition{};
    }
    Touch(cluster, call.now_ms);
    Schedule(&call.state, &cluster->next, call.now_ms, "", "", true, Change::kDelete);
    call.changed = true;
  }
  SendEmpty(call, 204);
}

void GetKubeVersions(Call& call) {
  SendJSON(call, 200, ListJSON(call.state.kube_versions));
}

void GetClusterWorkers(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  // A large cluster's listing is encoded once per change of state, as the clusters' is.
  if (!cluster->workers_json || cluster->workers_version != call.state.version) {
    Json list = Json::array();
    for (const WorkerEntry& w : cluster->workers) list.push_back(model::ToJSON(w.record));
    cluster->workers_json = std::make_shared<const std::string>(EncodeJSON(list));
    cluster->workers_version = call.state.version;
  }
  SendShared(call, cluster->workers_json);
}

// The path holds only a worker ID, so the search covers the clusters of the call's region and
// needs no cluster from the client.
void GetWorker(Call& call) {
  ClusterEntry* owner = nullptr;
  WorkerEntry* worker = FindWorker(&call.state, call.region, call.params[0], &owner);
  if (worker == nullptr) {
    SendError(call, 404, kCodeWorkerNotFound,
              "The specified worker could not be found: " + call.params[0] + ".");
    return;
  }
  SendJSON(call, 200, model::ToJSON(worker->record));
}

// Settings missing from the body are taken from the cluster's entry. The filled-in values then go
// to AddWorkers in the same WorkerConfig.
void AddClusterWorkers(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::WorkerConfig config;
  if (!DecodeBody(call, &config)) return;
  if (Busy(*cluster)) {
    SendError(call, 409, kCodeNotReady, "The cluster is being deleted.");
    return;
  }
  // This keeps the rule set in CreateCluster that a lite cluster has exactly one worker.
  if (!cluster->record.is_paid) {
    SendError(call, 400, kCodeLite, "Workers cannot be added to a lite cluster.");
    return;
  }
  if (config.worker_num < 1) {
    SendError(call, 400, kCodeInvalid, "The number of workers must be at least 1.");
    return;
  }
  // The fallback comes before the check, so an inherited machine type must be in the catalogue
  // too.
  if (config.machine_type.empty()) config.machine_type = cluster->machine_type;
  if (!KnownMachineType(config.machine_type)) {
    SendError(call, 400, kCodeInvalid,
              "The machine type " + config.machine_type + " is not offered in " +
                  cluster->record.data_center + ".");
    return;
  }
  const std::string& dc = cluster->record.data_center;
  if (!CheckVLAN(call, config.private_vlan, dc, "private") ||
      !CheckVLAN(call, config.public_vlan, dc, "public")) {
    return;
  }
  // The VLANs are inherited as a pair, only when the request names neither. A request with just
  // one of them keeps the other empty.
  if (config.private_vlan.empty() && config.public_vlan.empty()) {
    config.private_vlan = cluster->private_vlan;
    config.public_vlan = cluster->public_vlan;
  }
  if (config.isolation.empty()) config.isolation = cluster->isolation;
  if (config.isolation != "public" && config.isolation != "private") {
    SendError(call, 400, kCodeInvalid,
              "The isolation '" + config.isolation + "' is not 'public' or 'private'.");
    return;
  }
  AddWorkers(&call.state, cluster, config.worker_num, config, call.now_ms, false);
  Touch(cluster, call.now_ms);
  call.changed = true;
  SendEmpty(call, 201);
}

// The returned pointer refers into the cluster's own list, so it must be used before workers are
// added or removed. On a miss the 404 is already sent and the caller only has to return. The
// message takes the cluster from the path's first parameter.
WorkerEntry* RequireClusterWorker(Call& call, ClusterEntry* cluster, const std::string& id) {
  for (WorkerEntry& w : cluster->workers) {
    if (w.record.id == id) return &w;
  }
  SendError(call, 404, kCodeWorkerNotFound,
            "The cluster " + call.params[0] + " has no worker " + id + ".");
  return nullptr;
}

void UpdateClusterWorker(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  WorkerEntry* worker = RequireClusterWorker(call, cluster, call.params[1]);
  if (worker == nullptr) return;
  model::UpdateWorkerCommand command;
  if (!DecodeBody(call, &command)) return;
  struct Action {
    const char* action;
    const char* state;
    const char* status;
    Change kind;
  };
  static const Action kActions[] = {
      {model::kWorkerReload, "reloading", "Reloading", Change::kReload},
      {model::kWorkerSoftReboot, "rebooting", "Rebooting", Change::kReboot},
      {model::kWorkerHardReboot, "rebooting", "Power cycling", Change::kReboot},
      {model::kWorkerUpdate, "updating", "Updating", Change::kUpdate},
  };
  const Action* action = nullptr;
  for (const Action& a : kActions) {
    if (command.action == a.action) action = &a;
  }
  if (action == nullptr) {
    SendError(call, 400, kCodeInvalid, "The action '" + command.action + "' is not supported.");
    return;
  }
  if (worker->record.state == "deleting") {
    SendError(call, 409, kCodeNotReady, "The worker " + worker->record.id + " is being deleted.");
    return;
  }
  worker->record.state = action->state;
  worker->record.status = action->status;
  if (command.action == model::kWorkerUpdate) {
    worker->record.worker_version = cluster->record.master_version;
  }
  Schedule(&call.state, &worker->next, call.now_ms, "normal", "Ready", false, action->kind);
  Touch(cluster, call.now_ms);
  call.changed = true;
  SendEmpty(call, 204);
}

void RemoveClusterWorker(Call& call) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  WorkerEntry* worker = RequireClusterWorker(call, cluster, call.params[1]);
  if (worker == nullptr) return;
  if (!cluster->record.is_paid) {
    SendError(call, 400, kCodeLite, "The worker of a lite cluster cannot be removed.");
    return;
  }
  if (worker->record.state != "deleting") {
    worker->record.state = "deleting";
    worker->record.status = "Deleting";
    Schedule(&call.state, &worker->next, call.now_ms, "", "", true, Change::kDelete);
    Touch(cluster, call.now_ms);
    call.changed = true;
  }
  SendEmpty(call, 204);
}

void DownloadConfig(Call& call, bool admin) {
  ClusterEntry* cluster = RequireCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  if (cluster->record.state == "deploying" || cluster->record.state == "deleting") {
    SendError(call, 409, kCodeNotReady,
              "The cluster is " + cluster->record.state + "; its configuration is not available.");
    return;
  }
  std::string format = QueryValue(call, "format");
  if (!format.empty() && format != "yaml" && format != "zip") {
    SendError(call, 400, kCodeInvalid, "The format '" + format + "' is not supported.");
    return;
  }
  std::string error;
  if (!EnsureClusterCertificates(&cluster->record, &error)) {
    SendError(call, 500, kCodeInvalid, error);
    return;
  }
  std::string id_token;
  if (!admin) {
    int64_t now_s = call.now_ms / 1000;
    Json claims = {{"iss", kIssuer},
                   {"sub", kUserEmail},
                   {"aud", "kube"},
                   {"iat", now_s},
                   {"exp", now_s + call.state.settings.token_lifetime_s},
                   {"token_use", "kube"},
                   {"cluster", cluster->record.id}};
    id_token = MakeJWT(claims, call.state.signing_key);
  }
  call.response.status = 200;
  if (format == "yaml") {
    call.response.body =
        KubeConfigYAML(cluster->record, admin, true, id_token, call.state.settings.kube_ca);
    call.response.set_header("Content-Type", "application/yaml");
    return;
  }
  std::string zip;
  if (!BuildZip(KubeConfigDirectory(cluster->record, admin),
                KubeConfigFiles(cluster->record, admin, id_token, call.state.settings.kube_ca),
                &zip, &error)) {
    SendError(call, 500, kCodeInvalid, "The configuration archive could not be built: " + error);
    return;
  }
  call.response.body = std::move(zip);
  call.response.set_header("Content-Type", "application/zip");
  call.response.set_header("Content-Disposition", "attachment; filename=\"kubeConfig.zip\"");
}

void GetClusterConfig(Call& call) {
  DownloadConfig(call, false);
}

void GetClusterAdminConfig(Call& call) {
  DownloadConfig(call, true);
}

}  // namespace

// Each "{}" in a pattern fills call.params in order: for "clusters/{}/workers/{}", params[0] is
// the cluster and params[1] the worker. Handlers index params without checking, so a pattern must
// supply as many as its handler reads.
void AddClusterRoutes(std::vector<Route>* routes) {
  const Route table[] = {
      {"GET", "clusters", Access::kUser, GetAllClusters},
      {"POST", "clusters", Access::kUser, CreateCluster},
      {"GET", "clusters/{}", Access::kUser, GetCluster},
      {"PUT", "clusters/{}", Access::kUser, UpdateCluster},
      {"DELETE", "clusters/{}", Access::kUser, DeleteCluster},
      {"GET", "kube-versions", Access::kUser, GetKubeVersions},
      {"GET", "clusters/{}/workers", Access::kUser, GetClusterWorkers},
      {"POST", "clusters/{}/workers", Access::kUser, AddClusterWorkers},
      {"PUT", "clusters/{}/workers/{}", Access::kUser, UpdateClusterWorker},
      {"DELETE", "clusters/{}/workers/{}", Access::kUser, RemoveClusterWorker},
      {"GET", "workers/{}", Access::kUser, GetWorker},
      {"GET", "clusters/{}/config", Access::kUser, GetClusterConfig},
      {"GET", "clusters/{}/config/admin", Access::kUser, GetClusterAdminConfig},
  };
  // The table is appended, so routes already registered stay in place.
  routes->insert(routes->end(), std::begin(table), std::end(table));
}

}  // namespace tq::emulator
