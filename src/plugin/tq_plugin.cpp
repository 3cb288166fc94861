#include "plugin/tq_plugin.h"

#include <iostream>

namespace tq::plugin {

int Main(int, char**) {
  std::cerr << "tessaro: not built yet\n";
  return 1;
}

}  // namespace tq::plugin
