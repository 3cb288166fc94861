// cluster-rm and cluster-update: the commands that change a cluster as a whole.
#include <string>

#include "model/cluster_config.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/commands/wait_goals.h"
#include "plugin/i18n/i18n.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::cluster {

// Removes a cluster or updates its master, asking the user before the request is sent. Removal
// first fetches the cluster, because whether it is paid decides if the storage question is asked;
// a failed fetch ends the command at once, while an error of the removal request goes back to the
// caller. The update needs no fetch and builds its command from the flags alone.
MaybeError DeleteCluster(Invocation& in, const std::string& name) {
  sdk::terminal::UI& ui = in.ui();
  auto cluster = in.endpoint.GetCluster(name, false);
  if (!cluster) FailWithError(cluster.error(), ui);

  // The service takes the storage choice as text.
  std::string delete_storage = "false";
  // Only a paid cluster leads to the question. With the force flag it is skipped and the choice
  // stays "false", so a forced removal does not ask for the storage to be deleted.
  if (cluster->is_paid && !in.Get(flag::kForce)) {
    if (ui.Confirm("%s (Y/N)",
                   {"Do you want to delete the persistent storage for this cluster? If yes, the "
                    "data cannot be recovered. If no, you can delete the persistent storage "
                    "later in your Nuvari Cloud infrastructure account."})) {
      delete_storage = "true";
    }
  }
  // Comes after the storage question, so a yes there has not deleted anything yet. The result is
  // not looked at here: a refusal has to end the command inside the helper.
  ConfirmOperation(Sprintf("Remove the cluster? [%s]", {name}), in.c, ui);
  if (delete_storage == "true") {
    ui.Say("Removing cluster [%s], persistent storage...", {name});
  } else {
    ui.Say("Removing cluster %s...", {name});
  }
  return in.endpoint.RemoveCluster(name, delete_storage);
}

void ClusterRm(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  if (in.c.Args().empty()) FailWithError(i18n::T("cluster name or id is required"), ui);
  if (MaybeError err = DeleteCluster(in, in.c.Args()[0])) FailWithError(*err, ui);
  ui.Ok();
  if (in.Get(flag::kWait)) WaitFor(in, ClusterRemoved(in.c.Args()[0]));
}

void ClusterUpdate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  if (c.Args().size() != 1) FailWithUsage(c, ui);
  const std::string& name = c.Args()[0];
  bool force = in.Get(flag::kForce);
  bool force_update = in.Get(flag::kForceUpdate);
  std::string version = GetRequiredString(in, flag::kKubeVersion, "");

  if (!force) {
    std::string version_text = version.empty() ? "the default version" : version;
    sdk::trace::Logf("printedversion%s", {version_text});
    ConfirmOperation(
        i18n::T("During the update, you cannot access or change the cluster. Worker nodes, apps, "
                "and resources that have been deployed by the user are not modified and will "
                "continue to run.\nYou might need to change your YAML files for future "
                "deployments. Review the docs for details: {{.ClusterReleaseNotesURL}}.\nAre you "
                "sure you want to update your Kubernetes API server {{.ClusterID}} to "
                "{{.KubeVersion}}?",
                {{"ClusterReleaseNotesURL", ClusterUpdateLink()},
                 {"ClusterID", name},
                 {"KubeVersion", version_text}}),
        c, ui);
  }
  if (!in.silent) ui.Say("Updating cluster %v...", {sdk::terminal::EntityNameColor(name)});

  model::UpdateMasterCommand command;
  command.action = "update";
  command.version = version;
  command.force = force_update;
  if (MaybeError err = in.endpoint.UpdateCluster(name, command)) FailWithError(*err, ui);
  if (!in.silent) ui.Ok();
  if (in.Get(flag::kWait)) {
    WaitGoal goal = ClusterUpdated(name, version);
    // -s leaves out the progress here as it leaves out the progress line above.
    goal.quiet = in.silent;
    WaitFor(in, goal);
  }
}

}  // namespace tq::plugin::commands::cluster
