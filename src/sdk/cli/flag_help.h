#pragma once

#include <string>

#include "sdk/cli/command.h"

namespace tq::sdk::cli {

/// A flag's line in the command help: its names, each with "-" (one letter) or "--"
/// before it and " value" after it when the flag takes a value, joined by ", "; a tab;
/// the description, with " (default: 0)" for an integer flag.
/// For example "namespace, n" gives "--namespace value, -n value\t<description>".
std::string FlagHelpLine(const Flag& flag);

}  // namespace tq::sdk::cli
