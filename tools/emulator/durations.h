// How long each kind of state change lasts, so that a pipeline can model its own timings: a
// cluster or worker being deployed, a worker reloaded or rebooted, a master or worker
// updated, a cluster or worker deleted. A kind without a duration of its own lasts the
// common ready delay.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::emulator {

/// A kind of state change.
enum class Change { kDeploy, kReload, kReboot, kUpdate, kDelete };

/// The longest duration a change may be given, in seconds (one day).
inline constexpr double kMaxChangeSeconds = 86400;

/// Durations of the kinds that have one of their own, in milliseconds.
using ChangeDurations = std::map<Change, int64_t>;

/// The kinds' names, in the order of `Change`: "deploy", "reload", "reboot", "update",
/// "delete".
const std::vector<std::string>& ChangeNames();

/// Reads "KIND=SECONDS" (for example "deploy=30" or "delete=0.5") into `durations`.
MaybeError ParseChangeDuration(const std::string& text, ChangeDurations* durations);

/// How long a change of `kind` lasts: its own duration, else `default_ms`.
int64_t ChangeDurationMs(const ChangeDurations& durations, Change kind, int64_t default_ms);

/// Every kind's duration in seconds, its own or the default: {"deploy": 2, ...}.
Json ChangeDurationsToJSON(const ChangeDurations& durations, int64_t default_ms);

/// Applies an object of seconds by kind to `durations`; null gives a kind back the default.
MaybeError ChangeDurationsFromJSON(const Json& json, ChangeDurations* durations);

}  // namespace tq::emulator
