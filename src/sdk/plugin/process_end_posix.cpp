#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "sdk/plugin/process_end.h"

namespace tq::sdk::plugin {

void EndProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  _exit(status);
#endif
}

}  // namespace tq::sdk::plugin
