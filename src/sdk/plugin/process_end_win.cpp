#include <cstdlib>

#include "sdk/plugin/process_end.h"

namespace tq::sdk::plugin {

void EndProcess(int status) {
  std::exit(status);
}

}  // namespace tq::sdk::plugin
