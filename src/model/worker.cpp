/*
 * Converts workers, worker configurations and worker commands to and from JSON, and puts worker
 * lists in ID order. Each record type has one member table that its encoder and decoder share, so
 * the two can't disagree on a key. Sorting is a step of its own, for callers that want a fixed
 * order.
 */
#include "model/worker.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

// The JSON key and the field name can differ: "kubeVersion" fills `worker_version`. Renaming a
// field is harmless to the JSON, but changing a key here changes the format.
constexpr Field kWorkerMembers[] = {
    {"id", At<&Worker::id>},
    {"state", At<&Worker::state>},
    {"status", At<&Worker::status>},
    {"privateVlan", At<&Worker::private_vlan>},
    {"publicVlan", At<&Worker::public_vlan>},
    {"privateIP", At<&Worker::private_ip>},
    {"publicIP", At<&Worker::public_ip>},
    {"machineType", At<&Worker::machine_type>},
    {"errorMessage", At<&Worker::error_message>},
    {"isolation", At<&Worker::isolation>},
    {"kubeVersion", At<&Worker::worker_version>},
    {"targetVersion", At<&Worker::target_version>},
};

constexpr Field kWorkerConfigMembers[] = {
    {"machineType", At<&WorkerConfig::machine_type>},
    {"privateVlan", At<&WorkerConfig::private_vlan>},
    {"publicVlan", At<&WorkerConfig::public_vlan>},
    {"isolation", At<&WorkerConfig::isolation>},
    {"workerNum", At<&WorkerConfig::worker_num>},
    {"prefix", At<&WorkerConfig::prefix>},
};

constexpr Field kUpdateWorkerCommandMembers[] = {
    {"action", At<&UpdateWorkerCommand::action>},
};

}  // namespace

// The header's extern declarations give these constexpr tables external linkage; without them each
// table would be private to its source file.
constexpr FieldTable kWorkerFields{"Worker", kWorkerMembers};
constexpr FieldTable kWorkerConfigFields{"WorkerConfig", kWorkerConfigMembers};
constexpr FieldTable kUpdateWorkerCommandFields{"UpdateWorkerCommand", kUpdateWorkerCommandMembers};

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

// The reset sets `worker_num` back to 0 as well as emptying the strings.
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

// IDs compare as text, not as numbers, so "w10" comes before "w2". Workers with equal IDs may end
// up in any order, as std::sort isn't stable.
void SortWorkers(Workers* workers) {
  std::sort(workers->begin(), workers->end(),
            [](const Worker& a, const Worker& b) { return a.id < b.id; });
}

}  // namespace tq::model
