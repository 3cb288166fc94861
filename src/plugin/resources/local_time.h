// The local calendar time of a moment and the zone's offset from UTC then.
#pragma once

#include <ctime>

namespace tq::plugin::resources {

/// `seconds` in the local time zone; `*utc_offset` is east of UTC, in seconds.
std::tm LocalTime(std::time_t seconds, long* utc_offset);

}  // namespace tq::plugin::resources
