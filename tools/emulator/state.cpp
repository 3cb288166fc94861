#include "emulator/state.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "model/json_field.h"

namespace tq::emulator {
namespace {

// Must begin with an underscore: ResolveKubeVersion and RefreshWorkers cut a version at its first
// '_' to get back to the plain number.
constexpr char kBuildSuffix[] = "_1505";

std::string IPv4(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// Each data centre index owns two consecutive numbers, the even offset for private and the odd one
// for public. Index 0 gives IDs 2234940 and 2234941 with VLAN numbers 1100 and 1101; index 1
// starts at 2234942 and 1102.
model::VLAN MakeVLAN(const std::string& datacenter, size_t index, bool is_public) {
  model::VLAN vlan;
  vlan.id = std::to_string(2234940 + index * 2 + (is_public ? 1 : 0));
  vlan.type = is_public ? "public" : "private";
  vlan.properties.primary_router = (is_public ? "fcr01a." : "bcr01a.") + datacenter;
  vlan.properties.vlan_number = std::to_string(1100 + index * 2 + (is_public ? 1 : 0));
  vlan.properties.vlan_type = "standard";
  vlan.properties.location = datacenter;
  return vlan;
}

// An idle transition (at_ms 0) is saved as null, which TransitionFromJSON turns back into a
// default Transition.
Json TransitionToJSON(const Transition& t) {
  if (t.at_ms == 0) return nullptr;
  return Json{{"at", t.at_ms}, {"state", t.state}, {"status", t.status}, {"remove", t.remove}};
}

MaybeError TransitionFromJSON(const Json& json, Transition* out) {
  *out = Transition{};
  if (json.is_null()) return std::nullopt;
  if (!json.is_object()) return MakeError("state file: a pending change is not an object");
  // Missing members fall back to defaults, but a member of the wrong type throws. StateFromJSON
  // catches that exception and turns it into an error.
  out->at_ms = json.value("at", int64_t{0});
  out->state = json.value("state", std::string());
  out->status = json.value("status", std::string());
  out->remove = json.value("remove", false);
  return std::nullopt;
}

// Lenient by design of the lookup: a missing member, or one that is not a string, reads as empty
// text instead of failing the load.
std::string Text(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The record decoders want the exact list type; an absent member reads as null.
const Json& Member(const Json& json, const char* key) {
  // Static so that the returned reference outlives the call. Looping over this null value runs
  // zero times, which lets the loaders treat an absent list as an empty one.
  static const Json kNull;
  auto it = json.find(key);
  return it == json.end() ? kNull : *it;
}

MaybeError ClusterFromJSON(const Json& json, ClusterEntry* out) {
  if (!json.is_object()) return MakeError("state file: a cluster is not an object");
  out->seq = json.value("seq", uint64_t{0});
  if (MaybeError err = model::FromJSON(Member(json, "cluster"), &out->record)) return err;
  out->machine_type = Text(json, "machineType");
  out->isolation = Text(json, "isolation");
  out->private_vlan = Text(json, "privateVlan");
  out->public_vlan = Text(json, "publicVlan");
  if (MaybeError err = TransitionFromJSON(Member(json, "next"), &out->next)) return err;
  out->next_worker = json.value("nextWorker", 1);
  out->status = Text(json, "status");
  for (const Json& w : Member(json, "workers")) {
    WorkerEntry worker;
    if (MaybeError err = model::FromJSON(Member(w, "worker"), &worker.record)) return err;
    if (MaybeError err = TransitionFromJSON(Member(w, "next"), &worker.next)) return err;
    out->workers.push_back(std::move(worker));
  }
  if (MaybeError err = model::FromJSON(Member(json, "albs"), &out->albs)) return err;
  if (MaybeError err = model::FromJSON(Member(json, "logging"), &out->logging)) return err;
  for (const Json& b : Member(json, "bindings")) {
    Binding binding;
    if (MaybeError err = model::FromJSON(Member(b, "service"), &binding.service)) return err;
    binding.key_guid = Text(b, "keyGUID");
    out->bindings.push_back(std::move(binding));
  }
  for (const Json& h : Member(json, "webhooks")) {
    model::ClusterWebhook hook;
    if (MaybeError err = model::FromJSON(h, &hook)) return err;
    out->webhooks.push_back(std::move(hook));
  }
  return std::nullopt;
}

Json ClusterToJSON(const ClusterEntry& c) {
  Json j = Json::object();
  j["seq"] = c.seq;
  j["cluster"] = model::ToJSON(c.record);
  j["machineType"] = c.machine_type;
  j["isolation"] = c.isolation;
  j["privateVlan"] = c.private_vlan;
  j["publicVlan"] = c.public_vlan;
  j["next"] = TransitionToJSON(c.next);
  j["nextWorker"] = c.next_worker;
  Json workers = Json::array();
  for (const WorkerEntry& w : c.workers) {
    workers.push_back(
        Json{{"worker", model::ToJSON(w.record)}, {"next", TransitionToJSON(w.next)}});
  }
  j["workers"] = std::move(workers);
  j["albs"] = model::ToJSON(c.albs);
  j["logging"] = model::ToJSON(c.logging);
  Json bindings = Json::array();
  for (const Binding& b : c.bindings) {
    bindings.push_back(Json{{"service", model::ToJSON(b.service)}, {"keyGUID", b.key_guid}});
  }
  j["bindings"] = std::move(bindings);
  Json hooks = Json::array();
  for (const model::ClusterWebhook& h : c.webhooks) hooks.push_back(model::ToJSON(h));
  j["webhooks"] = std::move(hooks);
  j["status"] = c.status;
  return j;
}

// Builds the key of cluster_names, so the same name may exist once in each region. Lookups must
// use the same region spelling as the cluster's record.region, since aliases are not translated
// here.
std::string NameKey(const std::string& region, const std::string& name) {
  return region + "/" + name;
}

bool Names(const std::string& name_or_id, const model::Cluster& cluster) {
  return name_or_id == cluster.name || name_or_id == cluster.id;
}

// Takes the planned failure of the cluster (`worker` null) or of one of its workers.
bool TakePlannedFailure(State* state, const ClusterEntry& cluster, const model::Worker* worker,
                        PlannedFailure* out) {
  for (auto it = state->failures.begin(); it != state->failures.end(); ++it) {
    bool match = false;
    if (worker == nullptr) {
      match = it->worker.empty() && Names(it->cluster, cluster.record);
    } else if (!it->worker.empty() && (it->cluster.empty() || Names(it->cluster, cluster.record))) {
      const std::string& id = worker->id;
      const std::string ending = "-" + it->worker;
      match =
          id == it->worker || (id.size() > ending.size() &&
                               id.compare(id.size() - ending.size(), ending.size(), ending) == 0);
    }
    if (!match) continue;
    *out = std::move(*it);
    state->failures.erase(it);
    return true;
  }
  return false;
}

}  // namespace

const std::vector<RegionInfo>& Regions() {
  static const std::vector<RegionInfo> kRegions = {
      {"us-south", "dallas", "Dallas", {"dal10", "dal12", "dal13"}},
      {"us-east", "washington", "Washington DC", {"wdc06", "wdc07"}},
      {"eu-gb", "london", "London", {"lon02", "lon04"}},
      {"eu-de", "frankfurt", "Frankfurt", {"fra02", "fra04"}},
      {"ap-south", "sydney", "Sydney", {"syd01", "syd04"}},
  };
  return kRegions;
}

// The pointer refers to the static table in Regions, so it stays valid for the rest of the program
// and must not be freed.
const RegionInfo* FindRegion(const std::string& name) {
  for (const RegionInfo& r : Regions()) {
    if (r.name == name || r.alias == name) return &r;
  }
  return nullptr;
}

const RegionInfo* RegionOfDatacenter(const std::string& datacenter) {
  for (const RegionInfo& r : Regions()) {
    if (std::find(r.datacenters.begin(), r.datacenters.end(), datacenter) != r.datacenters.end()) {
      return &r;
    }
  }
  return nullptr;
}

const model::MachineTypes& MachineTypeCatalogue() {
  // The lambda runs once, on the first call; later calls share the same catalogue.
  static const model::MachineTypes kTypes = [] {
    struct Row {
      const char* name;
      const char* cores;
      const char* memory;
      const char* server_type;
      bool deprecated;
    };
    const Row rows[] = {
        {"u2c.2x4", "2", "4GB", "virtual", false},
        {"b2c.4x16", "4", "16GB", "virtual", false},
        {"b2c.16x64", "16", "64GB", "virtual", false},
        {"b2c.32x128", "32", "128GB", "virtual", false},
        {"b2c.56x242", "56", "242GB", "virtual", false},
        {"mb1c.4x32", "4", "32GB", "physical", false},
        {"u1c.2x4", "2", "4GB", "virtual", true},
        {"b1c.4x16", "4", "16GB", "virtual", true},
    };
    model::MachineTypes types;
    for (const Row& row : rows) {
      model::MachineType t;
      t.name = row.name;
      t.memory = row.memory;
      t.network_speed = "1000Mbps";
      t.cores = row.cores;
      t.os = "UBUNTU_16_64";
      t.server_type = row.server_type;
      // Disk sizes follow from the server type and are not listed per row: mb1c.4x32 is physical
      // and gets 1000GB and 2000GB, while the virtual types get 25GB and 100GB.
      t.storage = std::string(row.server_type) == "physical" ? "1000GB" : "25GB";
      t.secondary_storage = std::string(row.server_type) == "physical" ? "2000GB" : "100GB";
      t.deprecated = row.deprecated;
      types.push_back(t);
    }
    return types;
  }();
  return kTypes;
}

// One counter serves both subnets and workers, so a number used for one is not given to the other.
// It is saved as nextAddress, which keeps numbering going after a reload.
uint32_t NextNumber(State* state) {
  return state->next_address++;
}

model::Subnet MakePortableSubnet(State* state, const model::VLAN& vlan, int size) {
  uint32_t n = NextNumber(state);
  bool is_public = vlan.type == "public";
  uint32_t base = is_public ? (169u << 24 | 60u << 16) : (10u << 24 | 176u << 16);
  uint32_t network = base + n * 64;
  int prefix = 32;
  // Takes one bit off the prefix for each halving, so size should be a power of two: 8 goes to 4,
  // 2, 1 in three steps and gives /29.
  for (int s = size; s > 1; s /= 2) --prefix;
  model::Subnet subnet;
  subnet.id = std::to_string(1500000 + n);
  subnet.type = vlan.type;
  subnet.vlan_id = vlan.id;
  for (int i = 0; i < size; ++i) subnet.ip_addresses.push_back(IPv4(network + i));
  subnet.properties.cidr = IPv4(network) + "/" + std::to_string(prefix);
  subnet.properties.network_identifier = IPv4(network);
  subnet.properties.subnet_type = "PORTABLE";
  subnet.properties.display_label = subnet.properties.cidr;
  subnet.properties.gateway = IPv4(network + 1);
  return subnet;
}

void ResetData(State* state) {
  Settings settings = state->settings;
  // The tokens and the key are moved out first because the assignment below replaces the whole
  // State. That assignment also empties the listing cache and sets version back to 0.
  std::map<std::string, std::string> tokens = std::move(state->refresh_tokens);
  std::string key = std::move(state->signing_key);
  *state = State{};
  state->settings = settings;
  state->refresh_tokens = std::move(tokens);
  state->signing_key = std::move(key);
  state->kube_versions = {{1, 8, 15, false}, {1, 9, 7, true}, {1, 10, 1, false}};
  // Counts data centres across all regions, not within one, so the VLAN numbers from MakeVLAN stay
  // distinct.
  size_t index = 0;
  for (const RegionInfo& region : Regions()) {
    for (const std::string& dc : region.datacenters) {
      state->vlans.push_back(MakeVLAN(dc, index, false));
      state->vlans.push_back(MakeVLAN(dc, index, true));
      ++index;
    }
  }
  // Gives each VLAN one subnet of eight addresses. The loop walks a copy, so it does not depend on
  // state->vlans while state is being modified. The 11 data centres have 22 VLANs, which use up
  // counter values 1 to 22.
  for (const model::VLAN& vlan : std::vector<model::VLAN>(state->vlans)) {
    state->subnets.push_back(MakePortableSubnet(state, vlan, 8));
  }
}

int64_t ServiceNow(const State& state) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
         state.settings.clock_offset_ms;
}

std::string FormatServiceTime(int64_t ms) {
  // Drops the milliseconds, so 1517480100999 is written as 2018-02-01T10:15:00+0000. The fixed
  // +0000 is correct because gmtime_r breaks the time down in UTC.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S+0000", &tm);
  return buffer;
}

std::string FormatRFC3339(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// Clears only this cluster's cached text. The joined text of the region is replaced by
// ClusterListing once the caller has counted up version.
void Touch(ClusterEntry* cluster, int64_t now_ms) {
  cluster->record.modified_date = FormatServiceTime(now_ms);
  cluster->listing_json.clear();
}

void Schedule(State* state, Transition* next, int64_t now_ms, std::string target_state,
              std::string target_status, bool remove, Change kind) {
  const Settings& s = state->settings;
  next->at_ms =
      std::max<int64_t>(1, now_ms + ChangeDurationMs(s.change_ms, kind, s.ready_delay_ms));
  next->state = std::move(target_state);
  next->status = std::move(target_status);
  next->remove = remove;
  state->next_due_ms = std::min(state->next_due_ms, next->at_ms);
}

bool Settle(State* state, int64_t now_ms) {
  if (now_ms < state->next_due_ms) return false;
  bool any = false;
  int64_t next_due = std::numeric_limits<int64_t>::max();
  std::vector<uint64_t> gone;
  for (auto& [seq, cluster] : state->clusters) {
    bool changed = false;
    int64_t changed_at = 0;
    for (auto it = cluster.workers.begin(); it != cluster.workers.end();) {
      Transition& t = it->next;
      if (t.at_ms != 0 && t.at_ms <= now_ms) {
        changed = true;
        changed_at = std::max(changed_at, t.at_ms);
        PlannedFailure failure;
        if (TakePlannedFailure(state, cluster, &it->record, &failure)) {
          it->record.state = failure.state;
          it->record.status = failure.status;
          t = Transition{};
          ++it;
          continue;
        }
        if (t.remove) {
          it = cluster.workers.erase(it);
          continue;
        }
        it->record.state = t.state;
        it->record.status = t.status;
        t = Transition{};
      } else if (t.at_ms != 0) {
        next_due = std::min(next_due, t.at_ms);
      }
      ++it;
    }
    Transition& t = cluster.next;
    PlannedFailure failure;
    if (t.at_ms != 0 && t.at_ms <= now_ms &&
        TakePlannedFailure(state, cluster, nullptr, &failure)) {
      changed = true;
      changed_at = std::max(changed_at, t.at_ms);
      cluster.record.state = failure.state;
      cluster.status = failure.status;
      t = Transition{};
    } else if (t.at_ms != 0 && t.at_ms <= now_ms) {
      if (t.remove) {
        gone.push_back(seq);
        continue;
      }
      changed = true;
      changed_at = std::max(changed_at, t.at_ms);
      cluster.record.state = t.state;
      t = Transition{};
    } else if (t.at_ms != 0) {
      next_due = std::min(next_due, t.at_ms);
    }
    if (changed) {
      RefreshWorkers(&cluster);
      Touch(&cluster, changed_at);
      any = true;
    }
  }
  for (uint64_t seq : gone) RemoveCluster(state, seq, false);
  state->next_due_ms = next_due;
  return any || !gone.empty();
}

ClusterEntry* FindCluster(State* state, const std::string& region, const std::string& name_or_id) {
  // An ID match wins over a name match. If the ID belongs to a cluster in another region, the text
  // is still tried as a name in the requested one.
  auto id = state->cluster_ids.find(name_or_id);
  if (id != state->cluster_ids.end()) {
    ClusterEntry& c = state->clusters.at(id->second);
    if (c.record.region == region) return &c;
  }
  auto name = state->cluster_names.find(NameKey(region, name_or_id));
  if (name != state->cluster_names.end()) return &state->clusters.at(name->second);
  return nullptr;
}

WorkerEntry* FindWorker(State* state, const std::string& region, const std::string& id,
                        ClusterEntry** owner) {
  // Sets owner only on a hit. The returned pointer leads into the cluster's workers vector, so
  // adding or removing workers there can invalidate it.
  auto search = [&](ClusterEntry& c) -> WorkerEntry* {
    if (c.record.region != region) return nullptr;
    for (WorkerEntry& w : c.workers) {
      if (w.record.id == id) {
        *owner = &c;
        return &w;
      }
    }
    return nullptr;
  };
  // Worker IDs carry their cluster's ID ("kube-dal10-cr<cluster>-w1"), which avoids a
  // search through every cluster of a large account.
  size_t cr = id.find("-cr");
  // The 3 skips "-cr" and the 32 is the length of the cluster ID. In "kube-dal10-cr...-w1" the
  // marker is at position 10 and the ID starts at 13, so the text needs at least 45 characters.
  if (cr != std::string::npos && id.size() >= cr + 3 + 32) {
    auto it = state->cluster_ids.find(id.substr(cr + 3, 32));
    if (it != state->cluster_ids.end()) {
      if (WorkerEntry* w = search(state->clusters.at(it->second))) return w;
    }
  }
  // Fallback for IDs that do not follow that pattern or whose cluster part is unknown; it visits
  // the clusters in creation order.
  for (auto& [seq, c] : state->clusters) {
    if (WorkerEntry* w = search(c)) return w;
  }
  return nullptr;
}

ClusterEntry* AddCluster(State* state, ClusterEntry entry) {
  // A seq of 0 asks for the next free number, while a loaded entry keeps its own. With next_seq at
  // 5, a new entry gets 5 and next_seq becomes 6; a loaded entry with seq 9 moves it to 10.
  entry.seq = entry.seq != 0 ? entry.seq : state->next_seq;
  state->next_seq = std::max(state->next_seq, entry.seq + 1);
  uint64_t seq = entry.seq;
  // Both indexes are filled before entry is moved into the map, because its ID, region and name
  // must not be read afterwards.
  state->cluster_ids[entry.record.id] = seq;
  state->cluster_names[NameKey(entry.record.region, entry.record.name)] = seq;
  auto [it, inserted] = state->clusters.insert_or_assign(seq, std::move(entry));
  state->next_due_ms = std::min(
      state->next_due_ms, it->second.next.at_ms == 0 ? state->next_due_ms : it->second.next.at_ms);
  // Entries may arrive with workers already in transition, so their due times must count towards
  // next_due_ms as well.
  for (const WorkerEntry& w : it->second.workers) {
    if (w.next.at_ms != 0) state->next_due_ms = std::min(state->next_due_ms, w.next.at_ms);
  }
  // Stays valid while other clusters are added or removed, because std::map does not move its
  // elements.
  return &it->second;
}

// An empty bound_cluster marks a free subnet, so cluster_id must not be empty.
void ReleaseSubnets(State* state, const std::string& cluster_id, bool delete_resources) {
  auto& subnets = state->subnets;
  for (auto s = subnets.begin(); s != subnets.end();) {
    if (s->properties.bound_cluster == cluster_id) {
      if (delete_resources) {
        s = subnets.erase(s);
        continue;
      }
      s->properties.bound_cluster.clear();
    }
    ++s;
  }
}

void RemoveCluster(State* state, uint64_t seq, bool delete_resources) {
  auto it = state->clusters.find(seq);
  if (it == state->clusters.end()) return;
  // A reference into the map entry, so the entry itself has to be erased last, after the subnets
  // and both indexes have been handled.
  const model::Cluster& record = it->second.record;
  ReleaseSubnets(state, record.id, delete_resources);
  auto id = state->cluster_ids.find(record.id);
  // The index entry goes only if it still points at this cluster. AddCluster overwrites existing
  // keys, so a newer cluster may own the ID, and the same holds for the name below.
  if (id != state->cluster_ids.end() && id->second == seq) state->cluster_ids.erase(id);
  auto name = state->cluster_names.find(NameKey(record.region, record.name));
  if (name != state->cluster_names.end() && name->second == seq) state->cluster_names.erase(name);
  state->clusters.erase(it);
}

model::KubeVersion DefaultKubeVersion(const State& state) {
  for (const model::KubeVersion& v : state.kube_versions) {
    if (v.is_default) return v;
  }
  // Without a version marked as default, the last in the list is used; an empty list yields a
  // value-initialised version.
  return state.kube_versions.empty() ? model::KubeVersion{} : state.kube_versions.back();
}

std::string MasterVersionText(const model::KubeVersion& version) {
  return model::ToString(version) + kBuildSuffix;
}

bool ResolveKubeVersion(const State& state, const std::string& text, model::KubeVersion* out) {
  // Without an underscore, find returns npos and the whole text is kept.
  std::string plain = text.substr(0, text.find('_'));
  std::vector<int> parts;
  size_t start = 0;
  // The <= lets a trailing dot produce one more, empty part, so "1.9." is rejected below, as is
  // empty text.
  while (start <= plain.size()) {
    size_t dot = plain.find('.', start);
    std::string part =
        plain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The limit of six digits keeps std::stoi within the range of int, so it cannot throw here.
    if (part.empty() || part.size() > 6 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    parts.push_back(std::stoi(part));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return false;
  bool found = false;
  for (const model::KubeVersion& v : state.kube_versions) {
    if (v.major != parts[0] || v.minor != parts[1]) continue;
    if (parts.size() == 3 && v.patch != parts[2]) continue;
    // Parts are compared as numbers, and the highest matching version wins when no patch was
    // given. The found test comes first because out holds nothing meaningful before the first
    // match.
    if (!found || model::KubeVersionLess(*out, v)) *out = v;
    found = true;
  }
  return found;
}

// Call this after workers are added or removed or master_version changes. It drops the cached text
// but leaves the modification date alone; Touch does that.
void RefreshWorkers(ClusterEntry* cluster) {
  cluster->record.worker_count = static_cast<int>(cluster->workers.size());
  std::string master = cluster->record.master_version;
  // Cuts the build suffix, so a master at "1.9.7_1505" gives the workers the target "1.9.7".
  std::string target = master.substr(0, master.find('_'));
  for (WorkerEntry& w : cluster->workers) w.record.target_version = target;
  cluster->listing_json.clear();
}

void AddWorkers(State* state, ClusterEntry* cluster, int count, const model::WorkerConfig& config,
                int64_t now_ms, bool ready) {
  for (int i = 0; i < count; ++i) {
    WorkerEntry w;
    w.record.id = "kube-" + cluster->record.data_center + "-cr" + cluster->record.id + "-w" +
                  std::to_string(cluster->next_worker++);
    w.record.state = ready ? "normal" : "provisioning";
    w.record.status = ready ? "Ready" : "Provisioning";
    w.record.private_vlan = config.private_vlan;
    w.record.public_vlan = config.public_vlan;
    uint32_t n = NextNumber(state);
    w.record.private_ip = IPv4((10u << 24 | 177u << 16) + n);
    bool lite = !cluster->record.is_paid;
    if (lite || !config.public_vlan.empty())
      w.record.public_ip = IPv4((169u << 24 | 61u << 16) + n);
    w.record.machine_type = config.machine_type;
    w.record.isolation = config.isolation;
    w.record.worker_version = cluster->record.master_version;
    if (!ready) Schedule(state, &w.next, now_ms, "normal", "Ready", false, Change::kDeploy);
    cluster->workers.push_back(std::move(w));
  }
  RefreshWorkers(cluster);
}

Json ClusterJSON(const ClusterEntry& cluster, bool resources) {
  Json json;
  if (resources) {
    json = model::ToJSON(cluster.record);
  } else {
    model::Cluster listed = cluster.record;
    listed.vlans.clear();
    json = model::ToJSON(listed);
  }
  if (!cluster.status.empty()) json["status"] = cluster.status;
  return json;
}

const std::string& ListingJSON(ClusterEntry* cluster) {
  if (cluster->listing_json.empty())
    cluster->listing_json = EncodeJSON(ClusterJSON(*cluster, false));
  return cluster->listing_json;
}

std::string EncodeClusterListing(State* state, const std::string& region) {
  // Large accounts (tens of thousands of clusters) are listed in one answer: the parts are
  // cached per cluster and joined into a buffer sized once.
  size_t size = 2;
  for (auto& [seq, cluster] : state->clusters) {
    // Calling ListingJSON here also fills each stale cache, which the second loop relies on when
    // it reads listing_json directly. The extra 1 per cluster is for the comma, and the initial 2
    // covers the brackets.
    if (cluster.record.region == region) size += ListingJSON(&cluster).size() + 1;
  }
  std::string out;
  out.reserve(size);
  out += '[';
  for (const auto& [seq, cluster] : state->clusters) {
    if (cluster.record.region != region) continue;
    // A size above 1 means something already follows the opening bracket, so the first cluster
    // gets no comma and a region without clusters yields "[]".
    if (out.size() > 1) out += ',';
    out += cluster.listing_json;
  }
  out += ']';
  return out;
}

std::shared_ptr<const std::string> ClusterListing(State* state, const std::string& region) {
  auto& cached = state->listings[region];
  // The null test is needed because a new map entry starts with version 0, which equals the
  // version of a fresh State.
  if (!cached.second || cached.first != state->version) {
    // Installs a new string and leaves the old one untouched, so a caller still holding the
    // earlier pointer keeps a complete listing.
    cached = {state->version,
              std::make_shared<const std::string>(EncodeClusterListing(state, region))};
  }
  return cached.second;
}

// Leaves out what can be rebuilt or belongs to the run: settings, both indexes, next_due_ms,
// version and the cached listings. The output does contain the signing key and the refresh tokens.
Json StateToJSON(const State& state) {
  Json j = Json::object();
  j["format"] = 1;
  j["signingKey"] = state.signing_key;
  j["nextSeq"] = state.next_seq;
  j["nextAddress"] = state.next_address;
  j["kubeVersions"] = model::ToJSON(state.kube_versions);
  j["vlans"] = model::ToJSON(state.vlans);
  j["subnets"] = model::ToJSON(state.subnets);
  j["messages"] = model::ToJSON(state.messages);
  Json region_messages = Json::object();
  for (const auto& [region, list] : state.region_messages) {
    region_messages[region] = model::ToJSON(list);
  }
  j["regionMessages"] = std::move(region_messages);
  Json servers = Json::object();
  for (const auto& [name, list] : state.dedicated.dns_servers) servers[name] = list;
  j["dedicated"] = Json{{"enabled", state.dedicated.enabled},
                        {"domain", state.dedicated.domain},
                        {"dnsIp", state.dedicated.dns_ip},
                        {"dnsservers", std::move(servers)},
                        {"datacenters", state.dedicated.datacenters}};
  j["infrastructureUsername"] = state.infrastructure_username;
  j["apiKeyResets"] = state.api_key_resets;
  Json tokens = Json::object();
  for (const auto& [token, kind] : state.refresh_tokens) tokens[token] = kind;
  j["refreshTokens"] = std::move(tokens);
  Json clusters = Json::array();
  // The map is ordered by seq, so clusters are saved in creation order.
  for (const auto& [seq, c] : state.clusters) clusters.push_back(ClusterToJSON(c));
  j["clusters"] = std::move(clusters);
  return j;
}

MaybeError StateFromJSON(const Json& json, State* state) {
  if (!json.is_object()) return MakeError("state file: not a JSON object");
  // Everything is loaded into a separate State that replaces the old one only at the end, so a
  // failed load leaves the current data as it was. The new one starts without cached listings, so
  // none from the old data can be served.
  State next;
  next.settings = state->settings;
  try {
    next.signing_key = Text(json, "signingKey");
    // Read before the clusters, because AddCluster raises this counter past each loaded seq but
    // does not lower it.
    next.next_seq = json.value("nextSeq", uint64_t{1});
    next.next_address = json.value("nextAddress", uint32_t{1});
    if (MaybeError err = model::FromJSON(Member(json, "kubeVersions"), &next.kube_versions)) {
      return err;
    }
    if (MaybeError err = model::FromJSON(Member(json, "vlans"), &next.vlans)) return err;
    if (MaybeError err = model::FromJSON(Member(json, "subnets"), &next.subnets)) return err;
    if (MaybeError err = model::FromJSON(Member(json, "messages"), &next.messages)) return err;
    for (const auto& [region, list] : Member(json, "regionMessages").items()) {
      if (MaybeError err = model::FromJSON(list, &next.region_messages[region])) return err;
    }
    const Json& dedicated = Member(json, "dedicated");
    if (dedicated.is_object()) {
      next.dedicated.enabled = dedicated.value("enabled", false);
      next.dedicated.domain = Text(dedicated, "domain");
      next.dedicated.dns_ip = Text(dedicated, "dnsIp");
      for (const auto& [name, list] : Member(dedicated, "dnsservers").items()) {
        // An element of the wrong type throws here and ends in the catch below, as does a refresh
        // token whose value is not a string.
        next.dedicated.dns_servers[name] = list.get<std::vector<std::string>>();
      }
      next.dedicated.datacenters = dedicated.value("datacenters", std::vector<std::string>{});
    }
    next.infrastructure_username = Text(json, "infrastructureUsername");
    next.api_key_resets = json.value("apiKeyResets", 0);
    for (const auto& [token, kind] : Member(json, "refreshTokens").items()) {
      next.refresh_tokens[token] = kind.get<std::string>();
    }
    for (const Json& c : Member(json, "clusters")) {
      ClusterEntry entry;
      if (MaybeError err = ClusterFromJSON(c, &entry)) return err;
      // Going through AddCluster rebuilds the ID and name indexes, which are not part of the file.
      AddCluster(&next, std::move(entry));
    }
  } catch (const Json::exception& e) {
    return MakeError(std::string("state file: ") + e.what());
  }
  next.next_due_ms = 0;  // the first settle finds the pending changes
  *state = std::move(next);
  return std::nullopt;
}

}  // namespace tq::emulator
