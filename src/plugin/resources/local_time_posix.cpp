/*
 * Reads the local calendar fields and the UTC offset from one localtime_r call.
 */
#include <time.h>

#include "plugin/resources/local_time.h"

namespace tq::plugin::resources {

std::tm LocalTime(std::time_t seconds, long* utc_offset) {
  struct tm local {};
  localtime_r(&seconds, &local);
  *utc_offset = local.tm_gmtoff;
  return local;
}

}  // namespace tq::plugin::resources
