#include "plugin/commands/confirmation.h"

#include "plugin/commands/command_flags.h"
#include "plugin/commands/failure.h"

namespace tq::plugin::commands {

void ConfirmOperation(const std::string& question, const sdk::cli::Context& c,
                      sdk::terminal::UI& ui) {
  // Commands without -f (api-key-reset) always ask: their context reads it as unset.
  if (GetFlag(std::string(flag::kForce.name), c)) return;
  if (!ui.Confirm("%s (Y/N)", {question})) FailWithError("Operation cancelled", ui);
}

}  // namespace tq::plugin::commands
