// The commands of the Alb handler.
#pragma once

#include "plugin/commands/registry.h"

namespace tq::plugin::commands::alb {

void AlbTypes(Invocation& in);
void Albs(Invocation& in);
void AlbGet(Invocation& in);
void AlbConfigure(Invocation& in);

}  // namespace tq::plugin::commands::alb
