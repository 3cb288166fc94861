/*
 * Hands back `argv` and leaves the argument count as it is.
 */
#include "sdk/plugin/program_arguments.h"

namespace tq::sdk::plugin {

char** Utf8Arguments(int*, char** argv) {
  return argv;
}

}  // namespace tq::sdk::plugin
