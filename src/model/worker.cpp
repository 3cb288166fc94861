#include "model/worker.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const Worker& worker) {
  Json j = Json::object();
  j["id"] = worker.id;
  j["state"] = worker.state;
  j["status"] = worker.status;
  j["privateVlan"] = worker.private_vlan;
  j["publicVlan"] = worker.public_vlan;
  j["privateIP"] = worker.private_ip;
  j["publicIP"] = worker.public_ip;
  j["machineType"] = worker.machine_type;
  j["errorMessage"] = worker.error_message;
  j["isolation"] = worker.isolation;
  j["kubeVersion"] = worker.worker_version;
  j["targetVersion"] = worker.target_version;
  return j;
}

Json ToJSON(const Workers& workers) {
  return EncodeList(workers);
}

void AppendWorkerConfig(const WorkerConfig& config, Json* out) {
  Json& j = *out;
  j["machineType"] = config.machine_type;
  j["privateVlan"] = config.private_vlan;
  j["publicVlan"] = config.public_vlan;
  j["isolation"] = config.isolation;
  j["workerNum"] = config.worker_num;
  j["prefix"] = config.prefix;
}

Json ToJSON(const WorkerConfig& config) {
  Json j = Json::object();
  AppendWorkerConfig(config, &j);
  return j;
}

Json ToJSON(const UpdateWorkerCommand& command) {
  Json j = Json::object();
  j["action"] = command.action;
  return j;
}

MaybeError FromJSON(const Json& json, Worker* out) {
  *out = Worker{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Worker", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "Worker.id", &out->id);
    } else if (key == "state") {
      err = DecodeString(value, "Worker.state", &out->state);
    } else if (key == "status") {
      err = DecodeString(value, "Worker.status", &out->status);
    } else if (key == "privateVlan") {
      err = DecodeString(value, "Worker.privateVlan", &out->private_vlan);
    } else if (key == "publicVlan") {
      err = DecodeString(value, "Worker.publicVlan", &out->public_vlan);
    } else if (key == "privateIP") {
      err = DecodeString(value, "Worker.privateIP", &out->private_ip);
    } else if (key == "publicIP") {
      err = DecodeString(value, "Worker.publicIP", &out->public_ip);
    } else if (key == "machineType") {
      err = DecodeString(value, "Worker.machineType", &out->machine_type);
    } else if (key == "errorMessage") {
      err = DecodeString(value, "Worker.errorMessage", &out->error_message);
    } else if (key == "isolation") {
      err = DecodeString(value, "Worker.isolation", &out->isolation);
    } else if (key == "kubeVersion") {
      err = DecodeString(value, "Worker.kubeVersion", &out->worker_version);
    } else if (key == "targetVersion") {
      err = DecodeString(value, "Worker.targetVersion", &out->target_version);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, Workers* out) {
  return DecodeList(json, "", "list of Worker", out);
}

MaybeError DecodeWorkerConfigMember(std::string_view key, const Json& value, WorkerConfig* config) {
  if (key == "machineType")
    return DecodeString(value, "WorkerConfig.machineType", &config->machine_type);
  if (key == "privateVlan")
    return DecodeString(value, "WorkerConfig.privateVlan", &config->private_vlan);
  if (key == "publicVlan")
    return DecodeString(value, "WorkerConfig.publicVlan", &config->public_vlan);
  if (key == "isolation") return DecodeString(value, "WorkerConfig.isolation", &config->isolation);
  if (key == "workerNum") return DecodeInt(value, "WorkerConfig.workerNum", &config->worker_num);
  if (key == "prefix") return DecodeString(value, "WorkerConfig.prefix", &config->prefix);
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, WorkerConfig* out) {
  *out = WorkerConfig{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "WorkerConfig", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    if (MaybeError err = DecodeWorkerConfigMember(key, value, out)) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, UpdateWorkerCommand* out) {
  *out = UpdateWorkerCommand{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "UpdateWorkerCommand", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    if (key == "action") {
      if (MaybeError err = DecodeString(value, "UpdateWorkerCommand.action", &out->action)) {
        return err;
      }
    }
  }
  return std::nullopt;
}

void SortWorkers(Workers* workers) {
  std::sort(workers->begin(), workers->end(),
            [](const Worker& a, const Worker& b) { return a.id < b.id; });
}

}  // namespace tq::model
