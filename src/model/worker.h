// Worker nodes: Worker, Workers (with their order), WorkerConfig, UpdateWorkerCommand and
// the worker actions.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// Worker actions sent in an `UpdateWorkerCommand`.
inline constexpr char kWorkerReload[] = "reload";
inline constexpr char kWorkerUpdate[] = "update";
inline constexpr char kWorkerSoftReboot[] = "os_reboot";
inline constexpr char kWorkerHardReboot[] = "power_cycle";

/// One worker node of a cluster.
struct Worker {
  std::string id;              ///< "id"
  std::string state;           ///< "state"
  std::string status;          ///< "status"
  std::string private_vlan;    ///< "privateVlan"
  std::string public_vlan;     ///< "publicVlan"
  std::string private_ip;      ///< "privateIP"
  std::string public_ip;       ///< "publicIP"
  std::string machine_type;    ///< "machineType"
  std::string error_message;   ///< "errorMessage"
  std::string isolation;       ///< "isolation"
  std::string worker_version;  ///< "kubeVersion"
  std::string target_version;  ///< "targetVersion"
};

/// The workers of a cluster, as `GetClusterWorkers` returns them.
using Workers = std::vector<Worker>;

/// The workers to add; also the tail of a `ClusterConfig`.
struct WorkerConfig {
  std::string machine_type;  ///< "machineType"
  std::string private_vlan;  ///< "privateVlan"
  std::string public_vlan;   ///< "publicVlan"
  std::string isolation;     ///< "isolation": "public" or "private"
  int worker_num = 0;        ///< "workerNum": number of workers
  std::string prefix;        ///< "prefix": host-name prefix for new workers
};

/// The body of a worker action.
struct UpdateWorkerCommand {
  std::string action;  ///< "action": one of the worker actions above
};

/// The records' JSON members.
extern const FieldTable kWorkerFields;
extern const FieldTable kWorkerConfigFields;
extern const FieldTable kUpdateWorkerCommandFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const Worker& worker);
Json ToJSON(const Workers& workers);
Json ToJSON(const WorkerConfig& config);
Json ToJSON(const UpdateWorkerCommand& command);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, Worker* out);
MaybeError FromJSON(const Json& json, Workers* out);
MaybeError FromJSON(const Json& json, WorkerConfig* out);
MaybeError FromJSON(const Json& json, UpdateWorkerCommand* out);

/// Sorts workers by ID, byte-wise ascending.
void SortWorkers(Workers* workers);

}  // namespace tq::model
