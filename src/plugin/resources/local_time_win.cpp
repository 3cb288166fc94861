#include <time.h>

#include "plugin/resources/local_time.h"

namespace tq::plugin::resources {

// Windows' struct tm has no offset: the local fields read as UTC differ from the moment by it.
std::tm LocalTime(std::time_t seconds, long* utc_offset) {
  struct tm local {};
  localtime_s(&local, &seconds);
  struct tm as_utc = local;
  *utc_offset = static_cast<long>(_mkgmtime(&as_utc) - seconds);
  return local;
}

}  // namespace tq::plugin::resources
