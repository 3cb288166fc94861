// The init command: fixing the service endpoint by hand.
#pragma once

#include "plugin/commands/registry.h"

namespace tq::plugin::commands {

void RunInit(Invocation& in);

}  // namespace tq::plugin::commands
