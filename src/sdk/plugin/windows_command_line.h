// Windows passes a child one command line, which the child's C runtime splits into its
// argument vector; the vector must be quoted so that it splits back exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::sdk::plugin {

/// `arg` quoted so that CommandLineToArgvW and the C runtime read it back unchanged: as it
/// is when it is not empty and holds no blank and no quote, else in quotes with the
/// backslashes before a quote, or before the closing quote, doubled.
std::string QuoteWindowsArgument(std::string_view arg);

/// The command line that starts `program` with `args`: the program in quotes when it holds
/// a blank (its name is read without backslash escapes), then each argument quoted.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace tq::sdk::plugin
