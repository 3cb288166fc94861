/*
 * Opens a trace file so that each write lands at its end.
 */
#include <fcntl.h>

#include "sdk/trace/stream_logger.h"

namespace tq::sdk::trace {

int OpenAppendFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace tq::sdk::trace
