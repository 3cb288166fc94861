#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace tq::sdk::plugin {

/// The metadata request: the one argument list, exact and case-sensitive, that asks for
/// the metadata document instead of running a command.
inline constexpr char kSendMetadata[] = "SendMetadata";

/// Runs `plugin` for the process's arguments without the program path; returns the
/// exit status.
int Start(Plugin& plugin, int argc, char** argv);

/// The entry dispatcher: the single argument "SendMetadata" writes the metadata
/// document to standard output and gives 0; any other argument list runs the command
/// mode. Returns the exit status.
int Run(Plugin& plugin, const std::vector<std::string>& args);

/// `Run` writing its own output to `out` and its stops to `err` (standard output and
/// standard error in the process). A metadata error is written to `err` with a line end
/// and gives 2.
int Run(Plugin& plugin, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tq::sdk::plugin
