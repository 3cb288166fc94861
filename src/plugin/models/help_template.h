#pragma once

#include <string>

namespace tq::plugin::models {

/// The help layout of one command (see `sdk::cli::PrintCommandHelp`) with the four given
/// headings: the command's name and description, its short name when it has one, its
/// usage and, when it has flags, one help line per flag.
std::string MakeHelpTemplate(const std::string& name_heading, const std::string& alias_heading,
                             const std::string& usage_heading, const std::string& options_heading);

/// The help layout with the headings "NAME:", "ALIAS:", "USAGE:" and "OPTIONS:"
/// translated by the plug-in's `T`; built on first use and kept for the process.
const std::string& HelpTemplate();

}  // namespace tq::plugin::models
