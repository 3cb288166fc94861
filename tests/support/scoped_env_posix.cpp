/*
 * Sets the variable with overwriting on, so an existing value is replaced.
 */
#include <stdlib.h>

#include "tests/support/scoped_env.h"

namespace tq::test {

void SetEnvVar(const char* name, const char* value) {
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

}  // namespace tq::test
