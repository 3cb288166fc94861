/*
 * Builds a Windows command line from a program and its arguments, quoting each so that the child
 * splits it back unchanged.
 */
#include "sdk/plugin/windows_command_line.h"

namespace tq::sdk::plugin {

std::string QuoteWindowsArgument(std::string_view arg) {
  // An empty argument must be quoted too, or it would vanish between the blanks.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(arg);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = program.find_first_of(" \t") == std::string::npos || program.empty()
                         ? program
                         : "\"" + program + "\"";
  for (const std::string& arg : args) {
    line += ' ';
    line += QuoteWindowsArgument(arg);
  }
  return line;
}

}  // namespace tq::sdk::plugin
