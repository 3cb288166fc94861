#include "model/worker.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kWorkerMembers[] = {
    {"id", &Worker::id},
    {"state", &Worker::state},
    {"status", &Worker::status},
    {"privateVlan", &Worker::private_vlan},
    {"publicVlan", &Worker::public_vlan},
    {"privateIP", &Worker::private_ip},
    {"publicIP", &Worker::public_ip},
    {"machineType", &Worker::machine_type},
    {"errorMessage", &Worker::error_message},
    {"isolation", &Worker::isolation},
    {"kubeVersion", &Worker::worker_version},
    {"targetVersion", &Worker::target_version},
};

const Field kWorkerConfigMembers[] = {
    {"machineType", &WorkerConfig::machine_type}, {"privateVlan", &WorkerConfig::private_vlan},
    {"publicVlan", &WorkerConfig::public_vlan},   {"isolation", &WorkerConfig::isolation},
    {"workerNum", &WorkerConfig::worker_num},     {"prefix", &WorkerConfig::prefix},
};

const Field kUpdateWorkerCommandMembers[] = {
    {"action", &UpdateWorkerCommand::action},
};

}  // namespace

const FieldTable kWorkerFields{"Worker", kWorkerMembers};
const FieldTable kWorkerConfigFields{"WorkerConfig", kWorkerConfigMembers};
const FieldTable kUpdateWorkerCommandFields{"UpdateWorkerCommand", kUpdateWorkerCommandMembers};

Json ToJSON(const Worker& worker) {
  return EncodeFields(kWorkerFields, &worker);
}

Json ToJSON(const WorkerConfig& config) {
  return EncodeFields(kWorkerConfigFields, &config);
}

Json ToJSON(const UpdateWorkerCommand& command) {
  return EncodeFields(kUpdateWorkerCommandFields, &command);
}

MaybeError FromJSON(const Json& json, Worker* out) {
  *out = Worker{};
  return DecodeFields(json, kWorkerFields, out);
}

MaybeError FromJSON(const Json& json, WorkerConfig* out) {
  *out = WorkerConfig{};
  return DecodeFields(json, kWorkerConfigFields, out);
}

MaybeError FromJSON(const Json& json, UpdateWorkerCommand* out) {
  *out = UpdateWorkerCommand{};
  return DecodeFields(json, kUpdateWorkerCommandFields, out);
}

Json ToJSON(const Workers& workers) {
  return EncodeList(workers);
}

MaybeError FromJSON(const Json& json, Workers* out) {
  return DecodeList(json, "list of Worker", out);
}

void SortWorkers(Workers* workers) {
  std::sort(workers->begin(), workers->end(),
            [](const Worker& a, const Worker& b) { return a.id < b.id; });
}

}  // namespace tq::model
