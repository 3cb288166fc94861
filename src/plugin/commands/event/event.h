// The commands of the Event handler.
#pragma once

#include "plugin/commands/registry.h"

namespace tq::plugin::commands::event {

void WebhookCreate(Invocation& in);

}  // namespace tq::plugin::commands::event
