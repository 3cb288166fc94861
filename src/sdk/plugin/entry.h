#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sdk/outcome.h"
#include "sdk/plugin/plugin.h"

namespace tq::sdk::plugin {

/// The metadata request: the one argument list, exact and case-sensitive, that asks for
/// the metadata document instead of running a command.
inline constexpr char kSendMetadata[] = "SendMetadata";

/// Runs `plugin` for the process's arguments without the program path over the standard
/// streams.
Outcome Start(Plugin& plugin, int argc, char** argv);

/// The entry dispatcher: the single argument "SendMetadata" writes the metadata document
/// to `out`; any other argument list runs the command mode. A metadata error, a host file
/// that cannot be read or a locale that cannot be bound is written to `err` with a line
/// end: a configuration error.
Outcome Run(Plugin& plugin, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

}  // namespace tq::sdk::plugin
