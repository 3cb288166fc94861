// Reading the date-times the service, the plug-in repository and the settings store write.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tq::plugin {

/// A date-time of the form "2006-01-02T15:04:05" with optional fractional seconds and a
/// zone of "Z" or a signed "hh:mm" offset (RFC 3339); nothing when it does not read.
std::optional<std::chrono::system_clock::time_point> ParseRFC3339(const std::string& text);

/// A date-time like `ParseRFC3339` but with a signed "hhmm" zone offset and no "Z", as in
/// "2017-08-01T09:30:00+0000".
std::optional<std::chrono::system_clock::time_point> ParseNumericZoneTime(const std::string& text);

}  // namespace tq::plugin
