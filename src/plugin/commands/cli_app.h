// The command application: the catalogue's commands, each routed to its handler.
#pragma once

#include "plugin/commands/factory.h"
#include "sdk/cli/app.h"

namespace tq::plugin::commands {

/// The application "corvel tq": one command per catalogue entry, in the catalogue's
/// current order, each run through its route with `f` (which must outlive the
/// application), with `HelpTemplate` as the command-help layout.
sdk::cli::App GetCLIApp(Factory& f);

}  // namespace tq::plugin::commands
