// The command application: the catalogue's commands, each routed to its handler.
#pragma once

#include "sdk/cli/app.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// The application "corvel tq": one command per catalogue entry, in the catalogue's
/// current order, each calling a fresh handler object made from `ui` and `context` (which
/// must outlive the application), with `HelpTemplate` as the command-help layout.
sdk::cli::App GetCLIApp(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui);

}  // namespace tq::plugin::commands
