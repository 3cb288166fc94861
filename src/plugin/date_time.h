// Reading the date-times the service, the plug-in repository and the settings store write.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tq::plugin {

/// A date-time of the form "2006-01-02T15:04:05" with optional fractional seconds and a
/// zone of "Z" or a signed "hh:mm" offset (RFC 3339); nothing when it does not read.
std::optional<std::chrono::system_clock::time_point> ParseRFC3339(std::string_view text);

/// A date-time like `ParseRFC3339` but with a signed "hhmm" zone offset and no "Z", as in
/// "2017-08-01T09:30:00+0000".
std::optional<std::chrono::system_clock::time_point> ParseNumericZoneTime(std::string_view text);

}  // namespace tq::plugin
