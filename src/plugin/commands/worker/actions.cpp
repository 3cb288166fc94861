// The worker commands that act on listed workers: worker-rm, worker-reboot, worker-reload
// and worker-update.
#include <functional>
#include <string>
#include <vector>

#include "plugin/commands/helpers.h"
#include "plugin/commands/wait_goals.h"
#include "plugin/commands/worker/worker.h"
#include "plugin/i18n/i18n.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"

namespace tq::plugin::commands::worker {

namespace {

using sdk::terminal::EntityNameColor;

// The cluster and the worker IDs, the cluster first; fewer than both is a usage error,
// before anything is asked or sent.
std::vector<std::string> ClusterAndWorkers(Invocation& in, std::string* cluster) {
  const std::vector<std::string>& args = in.c.Args();
  if (args.size() < 2) FailWithUsage(in.c, in.ui());
  *cluster = args[0];
  return std::vector<std::string>(args.begin() + 1, args.end());
}

// Asks once for all the workers, then acts on them in the order given. A failure stops at
// that worker: the ones before it stay done, nothing is undone and the rest are not tried.
void ActOnWorkers(Invocation& in, const char* question_one, const char* question_many,
                  const char* progress,
                  const std::function<MaybeError(const std::string&, const std::string&)>& act) {
  sdk::terminal::UI& ui = in.ui();
  std::string cluster;
  std::vector<std::string> ids = ClusterAndWorkers(in, &cluster);
  const char* question = ids.size() == 1 ? question_one : question_many;
  ConfirmOperation(Sprintf("%s %s", {question, IDList(ids)}), in.c, ui);
  for (const std::string& id : ids) {
    ui.Say(progress, {id});
    if (MaybeError err = act(cluster, id)) FailWithError(*err, ui);
    ui.Ok();
  }
}

// With --wait, waits for the workers of the command line to reach `goal`.
void WaitIfAsked(Invocation& in,
                 WaitGoal (*goal)(const std::string&, const std::vector<std::string>&)) {
  if (!in.Get(flag::kWait)) return;
  std::string cluster;
  std::vector<std::string> ids = ClusterAndWorkers(in, &cluster);
  WaitFor(in, goal(cluster, ids));
}

}  // namespace

void WorkerRm(Invocation& in) {
  ActOnWorkers(in, "Remove worker?", "Remove workers?", "Removing %s...",
               [&](const std::string& cluster, const std::string& id) {
                 return in.endpoint.RemoveClusterWorker(cluster, id);
               });
  WaitIfAsked(in, WorkersRemoved);
}

void WorkerReboot(Invocation& in) {
  const char* action = in.Get(flag::kHard) ? model::kWorkerHardReboot : model::kWorkerSoftReboot;
  ActOnWorkers(in, "Reboot worker?", "Reboot workers?", "Rebooting %s...",
               [&](const std::string& cluster, const std::string& id) {
                 return in.endpoint.UpdateClusterWorker(cluster, id, action);
               });
  WaitIfAsked(in, WorkersBackToNormal);
}

void WorkerReload(Invocation& in) {
  ActOnWorkers(in, "Reload worker?", "Reload workers?", "Reloading %s...",
               [&](const std::string& cluster, const std::string& id) {
                 return in.endpoint.UpdateClusterWorker(cluster, id, model::kWorkerReload);
               });
  WaitIfAsked(in, WorkersBackToNormal);
}

void WorkerUpdate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  std::string cluster;
  std::vector<std::string> ids = ClusterAndWorkers(in, &cluster);

  // The question names the target version, which only the worker knows; with -f nothing is
  // asked, so nothing is read either.
  if (!in.Get(flag::kForce)) {
    auto first = in.endpoint.GetWorker(ids[0]);
    if (!first) FailWithError(first.error(), ui);
    std::string question = i18n::T(
        "Updating the worker node version can cause downtime for your apps and services. "
        "During the update, all pods might be rescheduled onto other worker nodes and data is "
        "deleted if not stored outside the pod. To avoid downtime, ensure that you have enough "
        "worker nodes to handle your workload while the selected worker nodes are updating.\n"
        "You might need to change your YAML files for deployments before updating. Review the "
        "docs for details: {{.WorkerReleaseNotesURL}}\n"
        "Are you sure you want to update your worker node {{.WorkerIDs}} to "
        "{{.TargetVersion}}?",
        {{"WorkerIDs", IDList(ids)},
         {"TargetVersion", first->target_version},
         {"WorkerReleaseNotesURL", WorkerUpdateLink()}});
    ConfirmOperation(question, in.c, ui);
  }

  // As with the other actions, a failure ends the command at that worker: the updates
  // already started stay, and the workers after it are not tried.
  for (const std::string& id : ids) {
    ui.Say("Updating worker %v...", {EntityNameColor(id)});
    if (MaybeError err = in.endpoint.UpdateClusterWorker(cluster, id, model::kWorkerUpdate)) {
      FailWithError(*err, ui);
    }
    ui.Ok();
  }
  WaitIfAsked(in, WorkersBackToNormal);
}

}  // namespace tq::plugin::commands::worker
