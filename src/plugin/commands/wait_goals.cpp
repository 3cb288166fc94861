#include "plugin/commands/wait_goals.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/worker/worker.h"
#include "plugin/i18n/i18n.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"

namespace tq::plugin::commands {
namespace {

using sdk::terminal::EntityNameColor;
using std::chrono::seconds;

constexpr char kNormal[] = "normal";
// How long a worker action may take to show in the worker's state.
constexpr seconds kUnderWayWithin{60};

std::string ClusterObject(const std::string& name) {
  return i18n::T("Cluster {{.Cluster}}", {{"Cluster", EntityNameColor(name)}});
}

std::string WorkerObject(const std::string& id) {
  return i18n::T("Worker {{.Worker}}", {{"Worker", EntityNameColor(id)}});
}

// The worker's status and, when it has one, the error the service gives for it.
std::string StatusText(const model::Worker& worker) {
  if (worker.error_message.empty()) return worker.status;
  if (worker.status.empty()) return worker.error_message;
  return worker.status + "; " + worker.error_message;
}

Standing Failure(const std::string& object, const std::string& state, const std::string& status) {
  Standing s;
  s.outcome = Standing::Outcome::kFailed;
  s.line = status.empty()
               ? i18n::T("{{.Object}} is {{.State}}.", {{"Object", object}, {"State", state}})
               : i18n::T("{{.Object}} is {{.State}}: {{.Status}}",
                         {{"Object", object}, {"State", state}, {"Status", status}});
  return s;
}

Standing Done(std::string line) {
  Standing s;
  s.outcome = Standing::Outcome::kDone;
  s.line = std::move(line);
  return s;
}

std::string ClusterLine(const char* id, const std::string& cluster, seconds elapsed) {
  return i18n::T(id, {{"Cluster", EntityNameColor(cluster)}, {"Elapsed", FormatElapsed(elapsed)}});
}

// The line that ends a wait for workers: one of them by its ID, several as a list.
std::string WorkersLine(const std::vector<std::string>& ids, const char* one, const char* many,
                        seconds elapsed) {
  std::vector<std::string> names;
  for (const std::string& id : ids) names.push_back(EntityNameColor(id));
  if (names.size() == 1) {
    return i18n::T(one, {{"Worker", names[0]}, {"Elapsed", FormatElapsed(elapsed)}});
  }
  return i18n::T(many, {{"Workers", worker::IDList(names)}, {"Elapsed", FormatElapsed(elapsed)}});
}

// "1 of 3 workers normal".
std::string Count(size_t done, size_t total, const char* kind, const char* what) {
  return Sprintf("%d of %d %s%s %s",
                 {static_cast<unsigned long>(done), static_cast<unsigned long>(total), kind,
                  total == 1 ? "worker" : "workers", what});
}

// A worker still waited for: its ID and its state.
using Pending = std::vector<std::pair<std::string, std::string>>;

// ", rebooting, reloading": the states, other than normal, of the workers not done yet.
std::string StatesOf(const Pending& pending) {
  std::vector<std::string> states;
  for (const auto& [id, state] : pending) {
    if (state != kNormal && std::find(states.begin(), states.end(), state) == states.end())
      states.push_back(state);
  }
  std::string text;
  for (const std::string& state : states) text += ", " + state;
  return text;
}

// Still waiting, for the cluster in `state` or, with `pending`, for its first worker.
Standing Waiting(std::string progress, const std::string& cluster, const std::string& state) {
  Standing s;
  s.progress = std::move(progress);
  s.object = ClusterObject(cluster);
  s.state = state;
  return s;
}

Standing Waiting(std::string progress, const Pending& pending) {
  Standing s;
  s.progress = std::move(progress);
  s.object = WorkerObject(pending.front().first);
  s.state = pending.front().second;
  return s;
}

const model::Worker* Find(const model::Workers& workers, const std::string& id) {
  for (const model::Worker& w : workers)
    if (w.id == id) return &w;
  return nullptr;
}

std::vector<std::string> Unique(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

// Judges the workers named on the command line one by one: `done` tells whether one (null
// when it is not listed) has reached the goal; one in a failure state ends the wait.
Standing JudgeNamedWorkers(
    const std::vector<std::string>& ids, const Sighting& seen, seconds elapsed,
    const std::function<bool(const std::string&, const model::Worker*)>& done, const char* what,
    const char* one, const char* many) {
  size_t count = 0;
  Pending pending;
  for (const std::string& id : ids) {
    const model::Worker* w = Find(seen.workers, id);
    if (w != nullptr && IsFailureState(w->state))
      return Failure(WorkerObject(id), w->state, StatusText(*w));
    if (done(id, w)) {
      ++count;
    } else {
      pending.emplace_back(id, w != nullptr ? w->state : "missing");
    }
  }
  if (pending.empty()) return Done(WorkersLine(ids, one, many, elapsed));
  return Waiting(Count(count, ids.size(), "", what) + StatesOf(pending), pending);
}

WaitGoal WorkersGoal(const std::string& cluster) {
  WaitGoal goal;
  goal.cluster = cluster;
  goal.cluster_poll = false;
  goal.workers_poll = true;
  return goal;
}

}  // namespace

bool IsFailureState(const std::string& state) {
  static const std::set<std::string> kFailed = {"deploy_failed", "provision_failed",
                                                "reload_failed", "update_failed", "critical"};
  return kFailed.count(state) > 0;
}

WaitGoal ClusterCreated(const std::string& name) {
  WaitGoal goal;
  goal.cluster = name;
  goal.workers_poll = true;
  goal.judge = [name](const Sighting& seen, seconds elapsed) {
    const model::Cluster& cluster = seen.cluster;
    if (IsFailureState(cluster.state))
      return Failure(ClusterObject(name), cluster.state, seen.status);
    size_t normal = 0;
    Pending pending;
    for (const model::Worker& w : seen.workers) {
      if (IsFailureState(w.state)) return Failure(WorkerObject(w.id), w.state, StatusText(w));
      if (w.state == kNormal) {
        ++normal;
      } else {
        pending.emplace_back(w.id, w.state);
      }
    }
    if (cluster.state == kNormal && pending.empty()) {
      return Done(ClusterLine("Cluster {{.Cluster}} is normal ({{.Elapsed}}).", name, elapsed));
    }
    std::string progress = cluster.state + ", " + Count(normal, seen.workers.size(), "", "normal");
    if (cluster.state == kNormal) return Waiting(progress, pending);
    return Waiting(progress, name, cluster.state);
  };
  return goal;
}

WaitGoal ClusterRemoved(const std::string& cluster) {
  WaitGoal goal;
  goal.cluster = cluster;
  goal.until_gone = true;
  goal.judge = [cluster](const Sighting& seen, seconds elapsed) {
    if (seen.gone) {
      return Done(
          ClusterLine("Cluster {{.Cluster}} was removed ({{.Elapsed}}).", cluster, elapsed));
    }
    const std::string& state = seen.cluster.state;
    if (IsFailureState(state)) return Failure(ClusterObject(cluster), state, seen.status);
    return Waiting(state, cluster, state);
  };
  return goal;
}

WaitGoal ClusterUpdated(const std::string& cluster, const std::string& version) {
  WaitGoal goal;
  goal.cluster = cluster;
  goal.judge = [cluster, version](const Sighting& seen, seconds elapsed) {
    const model::Cluster& c = seen.cluster;
    if (IsFailureState(c.state)) return Failure(ClusterObject(cluster), c.state, seen.status);
    // An update to an older version than the service's target leaves the cluster outdated
    // for good; it is done once it runs what was asked for.
    bool updated = version.empty() ? !cluster::IsOutdated(c)
                                   : c.master_version.find(version) != std::string::npos;
    if (c.state == kNormal && updated) {
      return Done(ClusterLine("Cluster {{.Cluster}} is normal ({{.Elapsed}}).", cluster, elapsed));
    }
    return Waiting(
        c.master_version.empty() ? c.state : Sprintf("%s, version %s", {c.state, c.master_version}),
        cluster, c.state);
  };
  return goal;
}

WaitGoal WorkersAdded(const std::string& cluster, const model::Workers& before, int count) {
  WaitGoal goal = WorkersGoal(cluster);
  std::set<std::string> old;
  for (const model::Worker& w : before) old.insert(w.id);
  const size_t wanted = static_cast<size_t>(std::max(count, 1));
  goal.judge = [cluster, old, wanted](const Sighting& seen, seconds elapsed) {
    std::vector<std::string> added;
    size_t normal = 0;
    Pending pending;
    for (const model::Worker& w : seen.workers) {
      if (old.count(w.id)) continue;
      if (IsFailureState(w.state)) return Failure(WorkerObject(w.id), w.state, StatusText(w));
      added.push_back(w.id);
      if (w.state == kNormal) {
        ++normal;
      } else {
        pending.emplace_back(w.id, w.state);
      }
    }
    if (added.size() >= wanted && pending.empty()) {
      return Done(WorkersLine(added, "Worker {{.Worker}} is normal ({{.Elapsed}}).",
                              "Workers {{.Workers}} are normal ({{.Elapsed}}).", elapsed));
    }
    std::string progress =
        Count(normal, std::max(wanted, added.size()), "new ", "normal") + StatesOf(pending);
    if (!pending.empty()) return Waiting(progress, pending);
    // The service does not list them all yet.
    return Waiting(progress, cluster, progress);
  };
  return goal;
}

WaitGoal WorkersRemoved(const std::string& cluster, const std::vector<std::string>& ids) {
  WaitGoal goal = WorkersGoal(cluster);
  goal.judge = [ids = Unique(ids)](const Sighting& seen, seconds elapsed) {
    return JudgeNamedWorkers(
        ids, seen, elapsed, [](const std::string&, const model::Worker* w) { return !w; },
        "removed", "Worker {{.Worker}} was removed ({{.Elapsed}}).",
        "Workers {{.Workers}} were removed ({{.Elapsed}}).");
  };
  return goal;
}

WaitGoal WorkersBackToNormal(const std::string& cluster, const std::vector<std::string>& ids) {
  WaitGoal goal = WorkersGoal(cluster);
  // The workers seen in another state than normal since the wait began.
  auto under_way = std::make_shared<std::set<std::string>>();
  goal.judge = [ids = Unique(ids), under_way](const Sighting& seen, seconds elapsed) {
    auto back = [&](const std::string& id, const model::Worker* w) {
      // A worker that is not listed may come back; the deadline says where it stands.
      if (w == nullptr) return false;
      if (w->state != kNormal) {
        under_way->insert(id);
        return false;
      }
      return under_way->count(id) > 0 || elapsed >= kUnderWayWithin;
    };
    return JudgeNamedWorkers(ids, seen, elapsed, back, "normal again",
                             "Worker {{.Worker}} is normal ({{.Elapsed}}).",
                             "Workers {{.Workers}} are normal ({{.Elapsed}}).");
  };
  return goal;
}

}  // namespace tq::plugin::commands
