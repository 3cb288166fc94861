// The command-line parser over the real catalogue: the first byte picks the command, the
// rest are its words, one per line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plugin/models/cli_commands.h"
#include "sdk/cli/app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<tq::sdk::cli::Command> commands = tq::plugin::models::MakeCLICommands();
  if (size == 0 || commands.empty()) return 0;
  const tq::sdk::cli::Command& command = commands[data[0] % commands.size()];
  std::vector<std::string> args;
  std::string word;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  args.push_back(word);
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  (void)tq::sdk::cli::ParseFlags(command, args, &values, &positional);
  return 0;
}
