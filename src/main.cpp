#include <string>
#include <vector>

#include "plugin/prepared_metadata.h"
#include "plugin/tq_plugin.h"
#include "sdk/plugin/program_arguments.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = tq::sdk::plugin::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return tq::plugin::Main(static_cast<int>(args.size()), pointers.data(),
                          tq::plugin::kPreparedMetadata);
}
