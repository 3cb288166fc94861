#include <stdlib.h>

#include "sdk/set_env.h"

namespace tq {

// An empty value removes the variable on Windows, which getenv then reports as unset; the
// readers treat unset and empty alike.
void SetEnv(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

}  // namespace tq
