// What the plug-in does for every command line: the trace, the UI, the automatic
// endpoint initialisation, the messages and the reminder, the command, and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/outcome.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin {

/// Runs one command line and returns how it ended. `ui` is the standard terminal UI when
/// null; `err`
/// receives the parser's unknown-command message (standard error when null). The trace
/// log is closed last. When `ui` is null and the arguments ask for the export line
/// (`--export`), the UI writes to standard error and only that line goes to standard
/// output, so a shell evaluating the output never sees a failure's text. Every exchange goes
/// through `http`: when null, the platform's transport with retries ("CORVEL_TQ_RETRIES",
/// within the resource time-out).
Outcome RunSequence(sdk::plugin::PluginContext& context, const std::vector<std::string>& args,
                    sdk::terminal::UI* ui = nullptr, std::ostream* err = nullptr,
                    sdk::rest::HTTPClient* http = nullptr);

/// The recovery step for a command that a failure helper stopped: the empty line that ends
/// its output, unless the command said all itself; the stop's outcome.
Outcome RecoverFromStop(const sdk::plugin::CommandStop& stop, std::ostream& out);

/// The recovery step for any other failure: its text, terminal controls made harmless, and
/// a line feed.
Outcome RecoverFromFailure(const std::string& text, std::ostream& out);

}  // namespace tq::plugin
