// The command application: one command per row, run through its row's group.
#pragma once

#include "plugin/commands/factory.h"
#include "sdk/cli/app.h"

namespace tq::plugin::commands {

/// The application "corvel tq": one command per row, in name order (the order of its
/// help), each run with `RunGroup` and `f` (which must outlive the application), with
/// `HelpTemplate` as the command-help layout.
sdk::cli::App GetCLIApp(Factory& f);

}  // namespace tq::plugin::commands
