// The emulated service's data: clusters with their workers, ALBs, log forwarding
// configurations, bindings and webhooks; the account's VLANs, subnets, messages,
// credentials and dedicated settings; the issued refresh tokens. Also the fixed catalogue
// (regions, data centres, machine types) and the time rules that move clusters and workers
// from a transient state to the next one.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulator/durations.h"
#include "model/alb.h"
#include "model/cluster.h"
#include "model/kube_version.h"
#include "model/logging_config.h"
#include "model/machine_type.h"
#include "model/region.h"
#include "model/service_binding.h"
#include "model/subnet.h"
#include "model/user_message.h"
#include "model/vlan.h"
#include "model/webhook.h"
#include "model/worker.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::emulator {

/// A pending change of state: at `at_ms` the record takes `state` (and `status` for
/// workers), or disappears when `remove` is set. `at_ms` 0 means nothing is pending.
struct Transition {
  int64_t at_ms = 0;
  std::string state;
  std::string status;
  bool remove = false;
};

/// A worker node with its pending change.
struct WorkerEntry {
  model::Worker record;
  Transition next;
};

/// A service bound to a namespace, with the key the binding was made with.
struct Binding {
  model::BoundService service;
  std::string key_guid;  ///< the service key named by a dedicated binding
};

/// A cluster and everything that belongs to it.
struct ClusterEntry {
  uint64_t seq = 0;          ///< creation order
  model::Cluster record;     ///< "vlans" holds its subnets; sent only when resources are asked
  std::string machine_type;  ///< defaults for workers added later
  std::string isolation;
  std::string private_vlan;
  std::string public_vlan;
  Transition next;
  std::vector<WorkerEntry> workers;
  int next_worker = 1;
  std::vector<model::ALBConfig> albs;
  std::vector<model::LoggingConfigExtension> logging;
  std::vector<Binding> bindings;
  std::vector<model::ClusterWebhook> webhooks;
  std::string listing_json;  ///< cached encoding for listings; empty when stale
  /// The service's status text of the cluster, sent as "status" when not empty (the
  /// record has no such member).
  std::string status;
  std::shared_ptr<const std::string> workers_json;  ///< cached listing of the workers ...
  uint64_t workers_version = 0;                     ///< ... valid for this state version
};

/// A change that is told to go wrong: the next pending change of the cluster, or of the
/// worker, that it names ends in `state` (with `status`) instead of the state it was to
/// reach, or instead of the removal.
struct PlannedFailure {
  std::string cluster;  ///< name or ID; with a worker, only that cluster's (empty: any)
  std::string worker;   ///< the worker's ID or its ending after a "-" ("w2"); empty: the cluster
  std::string state;
  std::string status;
};

/// Run-time settings; not part of the saved state.
struct Settings {
  int64_t ready_delay_ms = 2000;    ///< how long transient states last
  ChangeDurations change_ms;        ///< the kinds that last otherwise than `ready_delay_ms`
  int64_t token_lifetime_s = 3600;  ///< "exp" of issued access tokens, from now
  std::vector<std::string> plugin_versions = {"0.1.399", "0.1.400", "0.1.401"};
  int64_t clock_offset_ms = 0;  ///< added to real time for the service clock
  std::string repository_dir;   ///< its listing.json answers the listing; empty: plugin_versions
  size_t max_recorded = 10000;  ///< recorded requests kept
  std::string kube_url;         ///< base URL of the clusters' Kubernetes API
  std::string kube_ca;          ///< PEM of the authority of its certificate; "" over HTTP
};

/// The dedicated-environment settings of the account.
struct Dedicated {
  bool enabled = false;
  std::string domain;
  std::string dns_ip;
  std::map<std::string, std::vector<std::string>> dns_servers;
  std::vector<std::string> datacenters;
};

/// The whole emulated world.
struct State {
  Settings settings;
  std::map<uint64_t, ClusterEntry> clusters;                ///< by creation order
  std::unordered_map<std::string, uint64_t> cluster_ids;    ///< ID → seq
  std::unordered_map<std::string, uint64_t> cluster_names;  ///< region "/" name → seq
  uint64_t next_seq = 1;
  int64_t next_due_ms = std::numeric_limits<int64_t>::max();  ///< earliest pending change
  model::KubeVersions kube_versions;
  std::vector<model::VLAN> vlans;
  std::vector<model::Subnet> subnets;
  std::vector<model::UserMessage> messages;  ///< for every region without its own
  std::map<std::string, std::vector<model::UserMessage>> region_messages;  ///< by region name
  Dedicated dedicated;
  std::string infrastructure_username;  ///< set by the credentials call; the key is not kept
  int api_key_resets = 0;
  uint32_t next_address = 1;                          ///< counter for IP addresses and numeric IDs
  std::map<std::string, std::string> refresh_tokens;  ///< issued refresh token → "iam"/"uaa"
  std::string signing_key;                            ///< HMAC key of issued tokens
  uint64_t version = 0;  ///< counts changes; the whole-listing cache is valid for one version
  std::map<std::string, std::pair<uint64_t, std::shared_ptr<const std::string>>> listings;
  std::vector<PlannedFailure> failures;  ///< each is used once; not part of the saved data
};

/// A region of the emulated service.
struct RegionInfo {
  std::string name;
  std::string alias;
  std::string metro;  ///< the cluster's "location"
  std::vector<std::string> datacenters;
};

/// The emulated regions; the first is the default.
const std::vector<RegionInfo>& Regions();

/// The region of that name or alias, or null.
const RegionInfo* FindRegion(const std::string& name);

/// The region a data centre belongs to, or null.
const RegionInfo* RegionOfDatacenter(const std::string& datacenter);

/// The machine types offered in every data centre (not including "free").
const model::MachineTypes& MachineTypeCatalogue();

/// Puts the service data back to its first-start contents (kube versions, VLANs,
/// subnets, no clusters). Settings, issued tokens and the signing key stay.
void ResetData(State* state);

/// The service clock: real time plus the test offset, in milliseconds since 1970.
int64_t ServiceNow(const State& state);

/// Times as the service writes them, e.g. "2018-02-01T10:15:00+0000".
std::string FormatServiceTime(int64_t ms);

/// Seconds since 1970 in RFC 3339, in UTC, e.g. "2018-02-01T10:15:00Z".
std::string FormatRFC3339(int64_t seconds);

/// Applies every pending change whose time has come; true when something changed.
bool Settle(State* state, int64_t now_ms);

/// Sets a pending change the duration of its `kind` from now (or applies it at the next
/// `Settle` when that is 0).
void Schedule(State* state, Transition* next, int64_t now_ms, std::string target_state,
              std::string target_status, bool remove, Change kind);

/// Marks a cluster as changed: new modification date, stale listing cache.
void Touch(ClusterEntry* cluster, int64_t now_ms);

/// The cluster of `region` named or identified by `name_or_id`, or null.
ClusterEntry* FindCluster(State* state, const std::string& region, const std::string& name_or_id);

/// The worker with that ID in a cluster of `region`, or null; `owner` receives its cluster.
WorkerEntry* FindWorker(State* state, const std::string& region, const std::string& id,
                        ClusterEntry** owner);

/// Adds a cluster built by the caller (ID, name and region set) and returns it.
ClusterEntry* AddCluster(State* state, ClusterEntry entry);

/// Removes a cluster and frees its portable subnets (deleting them when `delete_resources`).
void RemoveCluster(State* state, uint64_t seq, bool delete_resources);

/// Frees the portable subnets bound to a cluster, or deletes them when `delete_resources`.
void ReleaseSubnets(State* state, const std::string& cluster_id, bool delete_resources);

/// Adds `count` workers to a cluster, in their first (provisioning) state.
void AddWorkers(State* state, ClusterEntry* cluster, int count, const model::WorkerConfig& config,
                int64_t now_ms, bool ready);

/// Recomputes a cluster's worker count and the workers' target version.
void RefreshWorkers(ClusterEntry* cluster);

/// The next counter value (for addresses and numeric IDs).
uint32_t NextNumber(State* state);

/// A new portable subnet of `size` addresses on `vlan`, not yet bound to a cluster.
model::Subnet MakePortableSubnet(State* state, const model::VLAN& vlan, int size);

/// The default Kubernetes version, e.g. 1.9.7.
model::KubeVersion DefaultKubeVersion(const State& state);

/// The version as the cluster shows it, with the service's build suffix ("1.9.7_1505").
std::string MasterVersionText(const model::KubeVersion& version);

/// Reads "1.9.7", "1.9.7_1505" or "1.9" (the newest patch of 1.9) against the offered
/// versions; false when none matches.
bool ResolveKubeVersion(const State& state, const std::string& text, model::KubeVersion* out);

/// The cluster as the service sends it: the record (its subnets only with `resources`)
/// and the status text when there is one.
Json ClusterJSON(const ClusterEntry& cluster, bool resources);

/// The cluster as `GetAllClusters` lists it, from the cache when it is fresh.
const std::string& ListingJSON(ClusterEntry* cluster);

/// The JSON array of the clusters of `region`, in creation order.
std::string EncodeClusterListing(State* state, const std::string& region);

/// The same array, shared and kept until `version` changes: a large listing is answered
/// again without being built or copied. Whoever changes the state must count up `version`.
std::shared_ptr<const std::string> ClusterListing(State* state, const std::string& region);

/// The data (not the settings) as one JSON object, for the state file and the control API.
Json StateToJSON(const State& state);

/// Replaces the data of `state` with what `json` holds.
MaybeError StateFromJSON(const Json& json, State* state);

}  // namespace tq::emulator
