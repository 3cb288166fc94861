// The commands of the Worker handler.
#pragma once

#include <string>
#include <vector>

#include "model/worker.h"
#include "plugin/commands/registry.h"

namespace tq::plugin::commands::worker {

void Workers(Invocation& in);
void WorkerGet(Invocation& in);
void WorkerAdd(Invocation& in);
void WorkerRm(Invocation& in);
void WorkerReboot(Invocation& in);
void WorkerReload(Invocation& in);
void WorkerUpdate(Invocation& in);

/// The documentation page on updating worker nodes: the documentation host setting
/// followed by the page's path.
std::string WorkerUpdateLink();

/// Whether `worker` runs an older version than its target: its version does not contain
/// the target version (an empty target never makes a worker outdated).
template <typename Text>
bool IsOutdated(const model::BasicWorker<Text>& worker) {
  return std::string_view(worker.worker_version).find(worker.target_version) ==
         std::string_view::npos;
}

/// The IDs in square brackets, separated by single blanks: "[w1 w2]".
std::string IDList(const std::vector<std::string>& ids);

}  // namespace tq::plugin::commands::worker
