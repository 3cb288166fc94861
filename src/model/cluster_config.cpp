#include "model/cluster_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kClusterConfigMembers[] = {
    {"name", &ClusterConfig::name},
    {"dataCenter", &ClusterConfig::data_center},
    {"noSubnet", &ClusterConfig::no_subnet},
    {"masterVersion", &ClusterConfig::master_version},
    {"", &ClusterConfig::worker_config, kWorkerConfigFields},
};

const Field kUpdateMasterCommandMembers[] = {
    {"action", &UpdateMasterCommand::action},
    {"version", &UpdateMasterCommand::version, Empty::kOmit},
    {"force", &UpdateMasterCommand::force, Empty::kOmit},
};

}  // namespace

const FieldTable kClusterConfigFields{"ClusterConfig", kClusterConfigMembers};
const FieldTable kUpdateMasterCommandFields{"UpdateMasterCommand", kUpdateMasterCommandMembers};

Json ToJSON(const ClusterConfig& config) {
  return EncodeFields(kClusterConfigFields, &config);
}

Json ToJSON(const UpdateMasterCommand& command) {
  return EncodeFields(kUpdateMasterCommandFields, &command);
}

MaybeError FromJSON(const Json& json, ClusterConfig* out) {
  *out = ClusterConfig{};
  return DecodeFields(json, kClusterConfigFields, out);
}

MaybeError FromJSON(const Json& json, UpdateMasterCommand* out) {
  *out = UpdateMasterCommand{};
  return DecodeFields(json, kUpdateMasterCommandFields, out);
}

}  // namespace tq::model
