// worker-add: the workers to add come from flags, with the --file YAML record as fallback.
#include <string>

#include "plugin/commands/helpers.h"
#include "plugin/commands/wait_goals.h"
#include "plugin/commands/worker/worker.h"
#include "plugin/commands/yaml_config.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "plugin/resources/settings.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::worker {

void WorkerAdd(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();

  YamlConfig file = ReadFileFlag(GetRequiredString(in, flag::kFile, ""), ui);

  int worker_num = in.GetNumber(flag::kWorkers);
  if (worker_num == 0) worker_num = file.worker_num;
  if (worker_num == 0) {
    worker_num = resources::DefaultWorkerNum;
    ui.Say("%s",
           {i18n::T("Number of workers was not specified. Using default: {{.DefaultWorkerNum}}",
                    {{"DefaultWorkerNum", std::to_string(worker_num)}})});
  }

  std::string cluster =
      GetRequiredString(in, flag::kCluster, file.cluster.empty() ? file.name : file.cluster);
  if (cluster.empty()) {
    ui.Say("%s", {i18n::T("cluster name or id is required")});
    FailWithUsage(in.c, ui);
  }

  model::WorkerConfig config;
  config.machine_type = GetRequiredString(in, flag::kMachineType, file.machine_type);
  config.worker_num = worker_num;
  if (in.dedicated) {
    config.isolation = "private";
  } else {
    config.public_vlan = GetRequiredString(in, flag::kPublicVLAN, file.public_vlan);
    config.private_vlan = GetRequiredString(in, flag::kPrivateVLAN, file.private_vlan);
    config.isolation = WorkerIsolation(in, file.isolation);
  }

  sdk::trace::Log(
      {"Adding workers", resources::TraceJSON(model::ToJSON(config)), "to cluster", cluster});

  // The new workers are those that were not there before.
  const bool wait = in.Get(flag::kWait);
  model::Workers before;
  if (wait) {
    auto listed = in.endpoint.GetClusterWorkers(cluster);
    if (!listed) FailWithError(listed.error(), ui);
    before = std::move(*listed);
  }
  if (MaybeError err = in.endpoint.AddClusterWorkers(cluster, config)) {
    FailWithError(*err, ui);
  }
  ui.Ok();
  if (wait) WaitFor(in, WorkersAdded(cluster, before, config.worker_num));
}

}  // namespace tq::plugin::commands::worker
