/*
 * Formats a time as local RFC 3339 text, date and clock first, then the zone suffix.
 */
#include "plugin/resources/rfc3339.h"

#include <cstdio>

#include "plugin/resources/local_time.h"

namespace tq::plugin::resources {

std::string FormatRFC3339(std::chrono::system_clock::time_point time) {
  time_t seconds = std::chrono::system_clock::to_time_t(time);
  long offset = 0;
  struct tm local = LocalTime(seconds, &offset);
  char text[64];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out(text, n);
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  // The sign is taken first, so the divisions see a positive offset: -12600 gives "-03:30".
  if (offset < 0) offset = -offset;
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", sign, offset / 3600, (offset / 60) % 60);
  return out + text;
}

}  // namespace tq::plugin::resources
