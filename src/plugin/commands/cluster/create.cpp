// cluster-create: a lite cluster from a name alone, or a standard one from flags and the
// YAML file of --file, a flag always beating the file.
#include <string>

#include "model/cluster_config.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/commands/wait_goals.h"
#include "plugin/commands/yaml_config.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::cluster {

namespace {

constexpr char kDefaultMachineType[] = "free";
constexpr int kDefaultWorkerNum = 1;

}  // namespace

void ClusterCreate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  ui.Say("Creating cluster...");

  YamlConfig file = ReadFileFlag(GetRequiredString(in, flag::kFile, ""), ui);

  model::ClusterConfig config;
  model::WorkerConfig& workers = config.worker_config;
  workers.machine_type = GetRequiredString(in, flag::kMachineType, file.machine_type);
  bool paid = true;
  if (in.dedicated) {
    if (workers.machine_type.empty() || workers.machine_type == kDefaultMachineType) {
      FailWithError("Parameter --machine-type is required", ui);
    }
    workers.isolation = "private";
  } else {
    if (!workers.machine_type.empty()) {
      sdk::trace::Log({"Account is paid, VLAN and data center will be sent in request"});
      workers.public_vlan = GetRequiredString(in, flag::kPublicVLAN, file.public_vlan);
      workers.private_vlan = GetRequiredString(in, flag::kPrivateVLAN, file.private_vlan);
      config.data_center = GetRequiredString(in, flag::kLocation, file.data_center);
      if (config.data_center.empty()) {
        ui.Say(i18n::T("location is required"));
        FailWithUsage(c, ui);
      }
    } else {
      paid = false;
      workers.machine_type = kDefaultMachineType;
      ui.Say(i18n::T("The machine-type flag was not specified. So a lite cluster will be created"));
    }
    workers.isolation = WorkerIsolation(in, file.isolation);
  }

  workers.worker_num = GetRequiredInt(in, flag::kWorkers, file.worker_num);
  if (workers.worker_num == 0) {
    workers.worker_num = kDefaultWorkerNum;
    if (paid) {
      ui.Say(i18n::T("Number of workers was not specified. Using default: {{.DefaultWorkerNum}}",
                     {{"DefaultWorkerNum", std::to_string(kDefaultWorkerNum)}}));
    }
  }

  config.name = GetRequiredString(in, flag::kName, file.name);
  if (config.name.empty()) {
    ui.Say(i18n::T("cluster name or id is required"));
    FailWithUsage(c, ui);
  }
  config.master_version = GetRequiredString(in, flag::kKubeVersion, file.kube_version);
  config.no_subnet = in.Get(flag::kNoSubnet) || file.no_subnet;

  sdk::trace::Log({"Creating cluster", resources::TraceJSON(model::ToJSON(config))});
  if (MaybeError err = in.endpoint.CreateCluster(config)) FailWithError(*err, ui);
  ui.Ok();
  if (in.Get(flag::kWait)) WaitFor(in, ClusterCreated(config.name));
}

}  // namespace tq::plugin::commands::cluster
