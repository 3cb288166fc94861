// The command line as this program works with it: UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace tq::sdk::plugin {

/// The arguments `main` received, program name first, in UTF-8: as they came on POSIX; on
/// Windows read again from the wide command line, since `argv` there holds them in the
/// legacy code page, which loses any character outside it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace tq::sdk::plugin
