// `--wait`: after a command's own request has succeeded, polling the service until the
// change is complete, with a progress line and an exit status a script can trust.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "model/cluster.h"
#include "model/worker.h"
#include "plugin/commands/registry.h"

namespace tq::plugin::commands {

/// What one poll saw.
struct Sighting {
  /// The cluster, unless `gone`.
  model::Cluster cluster;
  /// The service's status text of the cluster, when it sends one.
  std::string status;
  /// The cluster's GET answered 404 (seen only by a goal that waits for that).
  bool gone = false;
  /// The cluster's workers, when the goal lists them.
  model::Workers workers;
};

/// Where a wait stands after a poll.
struct Standing {
  enum class Outcome { kWaiting, kDone, kFailed };
  Outcome outcome = Outcome::kWaiting;
  /// kDone and kFailed: the line that ends the wait.
  std::string line;
  /// kWaiting: what is under way, for the progress line ("deploying, 1 of 3 workers normal").
  std::string progress;
  /// kWaiting: the first thing not done yet ("Cluster c1", translated) and its state, which
  /// the message of a wait past its deadline names.
  std::string object;
  std::string state;
};

/// What a wait waits for.
struct WaitGoal {
  /// The cluster argument of the command: what is polled.
  std::string cluster;
  /// Which GETs one poll makes: the cluster, its workers, or both.
  bool cluster_poll = true;
  bool workers_poll = false;
  /// A 404 of the cluster is the goal (`Sighting::gone`) rather than a failed poll.
  bool until_gone = false;
  /// No progress lines, only the line that ends the wait.
  bool quiet = false;
  /// Judges one poll; `elapsed` is the time since the wait began.
  std::function<Standing(const Sighting&, std::chrono::seconds elapsed)> judge;
};

/// Polls for `goal` 1 s after now, then at intervals that double up to 15 s, until it is
/// reached (its line, and the command goes on), something fails (FAILED and the line or
/// the poll's error), "CORVEL_TQ_WAIT_TIMEOUT" has passed (FAILED, what is still pending),
/// or the user interrupts the wait (exit status 2). Meanwhile a terminal shows one line
/// rewritten at each poll and every second; other output gets a line for each new state.
void WaitFor(Invocation& in, const WaitGoal& goal);

/// An elapsed time as a person reads it: "45s", "2m10s", "1h0m5s".
std::string FormatElapsed(std::chrono::seconds elapsed);

}  // namespace tq::plugin::commands
