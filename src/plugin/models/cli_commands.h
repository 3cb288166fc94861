#pragma once

#include <vector>

#include "plugin/commands/registry.h"
#include "sdk/cli/command.h"
#include "sdk/plugin/plugin_metadata.h"

namespace tq::plugin::models {

/// The 43 command rows in definition order: each command's catalogue entry (descriptions
/// translated by the plug-in's `T` as bound now), its handler group and its run function.
/// Builds a fresh table on every call; use `CommandRows`.
std::vector<commands::CommandRow> MakeCommandRows();

/// The process-wide table, built by `MakeCommandRows` on first use (after the plug-in's `T`
/// is bound) and kept, unchanged, for the process.
const std::vector<commands::CommandRow>& CommandRows();

/// The catalogue entries of `MakeCommandRows`, in definition order.
std::vector<sdk::cli::Command> MakeCLICommands();

/// The catalogue entries of `CommandRows`, in definition order.
const std::vector<sdk::cli::Command>& CLICommands();

/// Orders command definitions by name in plain byte order ("alb-types" before "albs").
bool NameSorter(const sdk::cli::Command& a, const sdk::cli::Command& b);

/// The rows of `CommandRows` in `NameSorter` order, the order the host and the command
/// application list them in; the table itself keeps its definition order.
std::vector<const commands::CommandRow*> RowsByName();

/// One metadata command per row, in name order.
std::vector<sdk::plugin::Command> GetPluginCommandDefinition();

/// The plug-in's one namespace, "tq", with its translated description.
std::vector<sdk::plugin::Namespace> Namespaces();

}  // namespace tq::plugin::models
