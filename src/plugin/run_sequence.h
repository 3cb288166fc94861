// What the plug-in does for every command line: the trace, the UI, the automatic
// endpoint initialisation, the messages and the reminder, the command, and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/plugin/command_stop.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin {

/// Runs one command line and returns the exit status: 0 after a command, help or a usage
/// report, 3 for an unknown command, 1 after a failure (or the status a command stop
/// carries). `ui` is the standard terminal UI when null; `err`
/// receives the parser's unknown-command message (standard error when null). The trace
/// log is closed last. When `ui` is null and the arguments ask for the export line
/// (`--export`), the UI writes to standard error and only that line goes to standard
/// output, so a shell evaluating the output never sees a failure's text. Every exchange goes
/// through `http`: when null, the platform's transport with retries ("CORVEL_TQ_RETRIES",
/// within the resource time-out).
int RunSequence(sdk::plugin::PluginContext& context, const std::vector<std::string>& args,
                sdk::terminal::UI* ui = nullptr, std::ostream* err = nullptr,
                sdk::rest::HTTPClient* http = nullptr);

/// The recovery step for a stopped command: the stop's text, when it has one to print, is
/// written to `out` with a line feed; the result is the stop's exit status.
int RecoverFromFailure(const sdk::plugin::CommandStop& stop, std::ostream& out);

}  // namespace tq::plugin
