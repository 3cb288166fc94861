// Failure output: "FAILED", the message or the service's error record, and the end of the
// command.
#pragma once

#include <string>

#include "sdk/cli/app.h"
#include "sdk/error.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Says "FAILED", "Incorrect Usage." and an empty line, prints the help of the command
/// in `c` and stops the command (`sdk::plugin::CommandStop`).
[[noreturn]] void FailWithUsage(const sdk::cli::Context& c, sdk::terminal::UI& ui);

/// Traces the error's message, says "FAILED" and then either the service error record the
/// error carries (`FailWithErrorResponse`) or its message followed by an empty line; then
/// stops the command (`CommandStop`).
[[noreturn]] void FailWithError(const Error& error, sdk::terminal::UI& ui);

/// `FailWithError` for a plain message, printed as it is.
[[noreturn]] void FailWithError(const std::string& message, sdk::terminal::UI& ui);

/// Ends a command that said its own failure as a failed command, with nothing more printed.
[[noreturn]] void FailAsSaid();

/// Ends a command that the user interrupted and that said so itself, nothing more printed.
[[noreturn]] void StopInterrupted();

/// Says an empty line, the description, the recovery command when there is one and the
/// code in parentheses, then "Incident ID: " and the incident identifier: the service's
/// record as it arrived.
void FailWithErrorResponse(const ServiceErrorRecord& record, sdk::terminal::UI& ui);

}  // namespace tq::plugin::commands
