#pragma once

#include "sdk/outcome.h"

namespace tq::sdk::plugin {

/// The command-stop signal: what the failure helpers throw to end a command once they have
/// said why it ended. It unwinds through the handler and the parser to the run sequence,
/// whose recovery step ends the run with its outcome.
struct CommandStop {
  /// A failed command, or a wait the user cut short (`Outcome::kInterrupted`).
  Outcome outcome = Outcome::kCommandFailed;
  /// Whether the recovery step ends the output with an empty line.
  bool blank_line = true;
};

}  // namespace tq::sdk::plugin
