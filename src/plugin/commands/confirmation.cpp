#include "plugin/commands/confirmation.h"

#include "plugin/commands/failure.h"
#include "plugin/commands/flags.h"

namespace tq::plugin::commands {

void ConfirmOperation(const std::string& question, const sdk::cli::Context& c,
                      sdk::terminal::UI& ui) {
  if (GetFlag("f", c)) return;
  if (!ui.Confirm("%s (Y/N)", {question})) FailWithError("Operation cancelled", ui);
}

}  // namespace tq::plugin::commands
