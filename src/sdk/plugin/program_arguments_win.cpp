/*
 * Rebuilds the program's arguments as UTF-8 from the wide command line.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "sdk/plugin/program_arguments.h"
#include "sdk/wide_text.h"

namespace tq::sdk::plugin {

char** Utf8Arguments(int* argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // On failure the caller keeps its original arguments and count.
  if (wide == nullptr) return argv;
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  // Pointers are taken only after `args` has stopped growing, since growth can move the strings'
  // text.
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = count;
  return pointers.data();
}

}  // namespace tq::sdk::plugin
