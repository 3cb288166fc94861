#include "model/worker.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

template <typename Text>
constexpr Field kWorkerMembers[] = {
    {"id", At<&BasicWorker<Text>::id>},
    {"state", At<&BasicWorker<Text>::state>},
    {"status", At<&BasicWorker<Text>::status>},
    {"privateVlan", At<&BasicWorker<Text>::private_vlan>},
    {"publicVlan", At<&BasicWorker<Text>::public_vlan>},
    {"privateIP", At<&BasicWorker<Text>::private_ip>},
    {"publicIP", At<&BasicWorker<Text>::public_ip>},
    {"machineType", At<&BasicWorker<Text>::machine_type>},
    {"errorMessage", At<&BasicWorker<Text>::error_message>},
    {"isolation", At<&BasicWorker<Text>::isolation>},
    {"kubeVersion", At<&BasicWorker<Text>::worker_version>},
    {"targetVersion", At<&BasicWorker<Text>::target_version>},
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

constexpr FieldTable kWorkerFields{"Worker", kWorkerMembers<std::string>};
constexpr FieldTable kWorkerViewFields{"Worker", kWorkerMembers<std::string_view>};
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

Json ToJSON(const WorkerView& worker) {
  return EncodeFields(kWorkerViewFields, &worker);
}

Json ToJSON(const std::vector<WorkerView>& workers) {
  return EncodeList(workers);
}

MaybeError FromJSON(const Json& json, WorkerView* out) {
  *out = WorkerView{};
  return DecodeFields(json, kWorkerViewFields, out);
}

MaybeError FromJSON(const Json& json, std::vector<WorkerView>* out) {
  return DecodeList(json, "list of Worker", out);
}

// IDs compare as text, not as numbers, so "w10" comes before "w2". Workers with equal IDs may end
// up in any order, as std::sort isn't stable.
void SortWorkers(Workers* workers) {
  std::sort(workers->begin(), workers->end(),
            [](const Worker& a, const Worker& b) { return a.id < b.id; });
}

}  // namespace tq::model
