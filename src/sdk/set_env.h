// Setting a variable of the process's own environment, for the code that reads it later.
#pragma once

#include <string>

namespace tq {

void SetEnv(const std::string& name, const std::string& value);

}  // namespace tq
