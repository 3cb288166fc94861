#include "sdk/plugin/program_arguments.h"

namespace tq::sdk::plugin {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tq::sdk::plugin
