#include "model/cluster_config.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const ClusterConfig& config) {
  Json j = Json::object();
  j["name"] = config.name;
  j["dataCenter"] = config.data_center;
  j["noSubnet"] = config.no_subnet;
  j["masterVersion"] = config.master_version;
  AppendWorkerConfig(config.worker_config, &j);
  return j;
}

Json ToJSON(const UpdateMasterCommand& command) {
  Json j = Json::object();
  j["action"] = command.action;
  if (!command.version.empty()) j["version"] = command.version;
  if (command.force) j["force"] = command.force;
  return j;
}

MaybeError FromJSON(const Json& json, ClusterConfig* out) {
  *out = ClusterConfig{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ClusterConfig", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "name") {
      err = DecodeString(value, "ClusterConfig.name", &out->name);
    } else if (key == "dataCenter") {
      err = DecodeString(value, "ClusterConfig.dataCenter", &out->data_center);
    } else if (key == "noSubnet") {
      err = DecodeBool(value, "ClusterConfig.noSubnet", &out->no_subnet);
    } else if (key == "masterVersion") {
      err = DecodeString(value, "ClusterConfig.masterVersion", &out->master_version);
    } else {
      err = DecodeWorkerConfigMember(key, value, &out->worker_config);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, UpdateMasterCommand* out) {
  *out = UpdateMasterCommand{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "UpdateMasterCommand", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "action") {
      err = DecodeString(value, "UpdateMasterCommand.action", &out->action);
    } else if (key == "version") {
      err = DecodeString(value, "UpdateMasterCommand.version", &out->version);
    } else if (key == "force") {
      err = DecodeBool(value, "UpdateMasterCommand.force", &out->force);
    }
    if (err) return err;
  }
  return std::nullopt;
}

}  // namespace tq::model
