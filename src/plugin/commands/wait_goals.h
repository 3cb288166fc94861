// What "complete" means for each command that can wait (`--wait`).
#pragma once

#include <string>
#include <vector>

#include "model/worker.h"
#include "plugin/commands/wait.h"

namespace tq::plugin::commands {

/// The states that end a wait at once, as failed.
bool IsFailureState(const std::string& state);

/// cluster-create: the cluster of that name is normal, and so is each of its workers.
WaitGoal ClusterCreated(const std::string& name);

/// cluster-rm: the cluster's GET answers 404.
WaitGoal ClusterRemoved(const std::string& cluster);

/// cluster-update: the cluster is normal and runs the version asked for, or, without one,
/// is no longer outdated.
WaitGoal ClusterUpdated(const std::string& cluster, const std::string& version);

/// worker-add: `count` workers that are not among `before` are listed, all normal.
WaitGoal WorkersAdded(const std::string& cluster, const model::Workers& before, int count);

/// worker-rm: none of `ids` is listed any more.
WaitGoal WorkersRemoved(const std::string& cluster, const std::vector<std::string>& ids);

/// worker-reboot, worker-reload and worker-update: each of `ids` is normal again after it
/// was seen in another state; one that shows no other state for 60 s is done once normal.
WaitGoal WorkersBackToNormal(const std::string& cluster, const std::vector<std::string>& ids);

}  // namespace tq::plugin::commands
