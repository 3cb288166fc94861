/*
 * Encodes and decodes the bodies of cluster creation and master update from two key tables. Both
 * decoders start from a fresh record, so absent keys leave the defaults and members without a row
 * are cleared.
 */
#include "model/cluster_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

// The last row embeds the worker settings, so their keys stand beside "name" instead of in a
// nested object. Decoding searches the embedded table in place, after the rows above it.
constexpr Field kClusterConfigMembers[] = {
    {"name", At<&ClusterConfig::name>},
    {"dataCenter", At<&ClusterConfig::data_center>},
    {"noSubnet", At<&ClusterConfig::no_subnet>},
    {"masterVersion", At<&ClusterConfig::master_version>},
    {"", At<&ClusterConfig::worker_config>, kWorkerConfigFields},
};

// With an empty version and force false, just "action" is written.
constexpr Field kUpdateMasterCommandMembers[] = {
    {"action", At<&UpdateMasterCommand::action>},
    {"version", At<&UpdateMasterCommand::version>, Empty::kOmit},
    {"force", At<&UpdateMasterCommand::force>, Empty::kOmit},
};

}  // namespace

constexpr FieldTable kClusterConfigFields{"ClusterConfig", kClusterConfigMembers};
constexpr FieldTable kUpdateMasterCommandFields{"UpdateMasterCommand", kUpdateMasterCommandMembers};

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
