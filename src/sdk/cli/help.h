#pragma once

#include <ostream>
#include <string>

#include "sdk/cli/command.h"
#include "sdk/error.h"

namespace tq::sdk::cli {

/// Writes the help of one command to `out`: `help_template` rendered over the command
/// (`RenderCommandTemplate`), then laid out in columns (`AlignTabs`, padding 2).
/// A template error is returned and nothing is written.
MaybeError PrintCommandHelp(std::ostream& out, const std::string& help_template,
                            const Command& command);

}  // namespace tq::sdk::cli
