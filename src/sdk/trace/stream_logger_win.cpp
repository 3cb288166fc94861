#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "sdk/trace/stream_logger.h"
#include "sdk/wide_text.h"

namespace tq::sdk::trace {

// Binary, so that the trace has the same line ends as elsewhere; the folder's access
// rules stand in for the permission bits.
int OpenAppendFile(const std::string& path) {
  return _wopen(Widen(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

}  // namespace tq::sdk::trace
