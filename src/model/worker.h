// Worker nodes: Worker, Workers (with their order), WorkerConfig, UpdateWorkerCommand and
// the worker actions.
#pragma once

#include <string>
#include <string_view>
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

/// One worker node of a cluster, its texts held as `Text`.
template <typename Text>
struct BasicWorker {
  Text id;              ///< "id"
  Text state;           ///< "state"
  Text status;          ///< "status"
  Text private_vlan;    ///< "privateVlan"
  Text public_vlan;     ///< "publicVlan"
  Text private_ip;      ///< "privateIP"
  Text public_ip;       ///< "publicIP"
  Text machine_type;    ///< "machineType"
  Text error_message;   ///< "errorMessage"
  Text isolation;       ///< "isolation"
  Text worker_version;  ///< "kubeVersion"
  Text target_version;  ///< "targetVersion"
};

/// One worker node of a cluster.
using Worker = BasicWorker<std::string>;

/// The workers of a cluster, as the service lists them.
using Workers = std::vector<Worker>;

/// A worker of a listing, its texts views of the answer it was read from (`Listing`).
using WorkerView = BasicWorker<std::string_view>;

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
extern const FieldTable kWorkerViewFields;
extern const FieldTable kWorkerConfigFields;
extern const FieldTable kUpdateWorkerCommandFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const Worker& worker);
Json ToJSON(const Workers& workers);
Json ToJSON(const WorkerView& worker);
Json ToJSON(const std::vector<WorkerView>& workers);
Json ToJSON(const WorkerConfig& config);
Json ToJSON(const UpdateWorkerCommand& command);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, Worker* out);
MaybeError FromJSON(const Json& json, Workers* out);
/// Views into `json`, which must outlive them.
MaybeError FromJSON(const Json& json, WorkerView* out);
MaybeError FromJSON(const Json& json, std::vector<WorkerView>* out);
MaybeError FromJSON(const Json& json, WorkerConfig* out);
MaybeError FromJSON(const Json& json, UpdateWorkerCommand* out);

/// Sorts workers by ID, byte-wise ascending.
void SortWorkers(Workers* workers);

}  // namespace tq::model
