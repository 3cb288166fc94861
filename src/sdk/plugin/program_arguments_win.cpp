#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "sdk/plugin/program_arguments.h"
#include "sdk/wide_text.h"

namespace tq::sdk::plugin {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace tq::sdk::plugin
