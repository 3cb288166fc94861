// The confirmation every destructive command asks for.
#pragma once

#include <string>

#include "sdk/cli/app.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Returns at once with the switch `f`; otherwise asks "<question> (Y/N)" and fails with
/// "Operation cancelled" unless the answer is yes.
void ConfirmOperation(const std::string& question, const sdk::cli::Context& c,
                      sdk::terminal::UI& ui);

}  // namespace tq::plugin::commands
