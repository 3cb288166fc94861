// Request bodies for a cluster: ClusterConfig (creation) and UpdateMasterCommand (master
// update).
#pragma once

#include <string>

#include "model/worker.h"
#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The body of a cluster creation. The worker settings are written as its own members,
/// after "masterVersion".
struct ClusterConfig {
  std::string name;                 ///< "name"
  std::string data_center;          ///< "dataCenter": the workers' data centre
  bool no_subnet = false;           ///< "noSubnet": order no portable subnet for the user
  std::string space_id;             ///< not encoded
  std::string registry_docker_cfg;  ///< not encoded
  std::string id;                   ///< not encoded
  std::string region;               ///< not encoded
  std::string owner_email;          ///< not encoded
  std::string master_version;       ///< "masterVersion": desired Kubernetes version
  WorkerConfig worker_config;       ///< embedded: "machineType" ... "prefix"
};

/// The body of a master update.
struct UpdateMasterCommand {
  std::string action;   ///< "action": the commands send "update"
  std::string version;  ///< "version", left out when empty
  bool force = false;   ///< "force", left out when false: ignore warnings
};

/// The records' JSON members.
extern const FieldTable kClusterConfigFields;
extern const FieldTable kUpdateMasterCommandFields;

/// The record as JSON, members in record order.
Json ToJSON(const ClusterConfig& config);
Json ToJSON(const UpdateMasterCommand& command);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, ClusterConfig* out);
MaybeError FromJSON(const Json& json, UpdateMasterCommand* out);

}  // namespace tq::model
