/*
 * Sets an environment variable, replacing an existing value; an empty one stays set.
 */
#include <stdlib.h>

#include "sdk/set_env.h"

namespace tq {

void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace tq
