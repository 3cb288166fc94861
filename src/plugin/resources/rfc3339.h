// Times as the trace and the settings store write them.
#pragma once

#include <chrono>
#include <string>

namespace tq::plugin::resources {

/// `time` in RFC 3339 form in the local time zone, whole seconds, with the zone offset
/// ("2017-09-01T10:15:00+02:00"), or "Z" when the local zone is UTC.
std::string FormatRFC3339(std::chrono::system_clock::time_point time);

}  // namespace tq::plugin::resources
