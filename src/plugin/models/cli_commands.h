#pragma once

#include <vector>

#include "sdk/cli/command.h"
#include "sdk/plugin/plugin_metadata.h"

namespace tq::plugin::models {

/// The 43 command definitions in definition order, with descriptions translated by the
/// plug-in's `T` as bound now. Builds a fresh list on every call; use `CLICommands`.
std::vector<sdk::cli::Command> MakeCLICommands();

/// The process-wide command catalogue, built by `MakeCLICommands` on first use (after
/// the plug-in's `T` is bound) and kept for the process.
std::vector<sdk::cli::Command>& CLICommands();

/// Orders command definitions by name in plain byte order ("alb-types" before "albs").
bool NameSorter(const sdk::cli::Command& a, const sdk::cli::Command& b);

/// Sorts `CLICommands` by name with `NameSorter` (the catalogue stays sorted) and
/// returns one metadata command per definition in that order.
std::vector<sdk::plugin::Command> GetPluginCommandDefinition();

/// The plug-in's one namespace, "tq", with its translated description.
std::vector<sdk::plugin::Namespace> Namespaces();

}  // namespace tq::plugin::models
