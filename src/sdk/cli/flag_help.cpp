/*
 * Builds a flag's help line by splitting its comma-separated names and prefixing each one.
 */
#include "sdk/cli/flag_help.h"

namespace tq::sdk::cli {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string FlagHelpLine(const Flag& flag) {
  std::string line;
  size_t start = 0;
  // For "namespace, n" (12 characters) the comma is at 9, so `start` becomes 10; the last name
  // ends at 12 and `start` becomes 13, ending the loop.
  while (start <= flag.name.size()) {
    size_t comma = flag.name.find(',', start);
    if (comma == std::string::npos) comma = flag.name.size();
    std::string name = Trim(flag.name.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    if (!line.empty()) line += ", ";
    line += name.size() == 1 ? "-" : "--";
    line += name;
    if (flag.kind != FlagKind::kSwitch) line += " value";
  }
  line += '\t';
  line += flag.usage;
  if (flag.kind == FlagKind::kInt) line += " (default: 0)";
  return line;
}

}  // namespace tq::sdk::cli
