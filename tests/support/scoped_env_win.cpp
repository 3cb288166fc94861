/*
 * Turns null into an empty string, with which _putenv_s removes the variable.
 */
#include <stdlib.h>

#include "tests/support/scoped_env.h"

namespace tq::test {

void SetEnvVar(const char* name, const char* value) {
  _putenv_s(name, value != nullptr ? value : "");
}

}  // namespace tq::test
