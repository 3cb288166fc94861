// The command line as this program works with it: UTF-8 text.
#pragma once

namespace tq::sdk::plugin {

/// The arguments `main` received, program name first and a null pointer last, in UTF-8:
/// `argv` itself on POSIX; on Windows read again from the wide command line (kept for the
/// life of the process), since `argv` there holds them in the legacy code page, which loses
/// any character outside it. Sets `*argc` to their number.
char** Utf8Arguments(int* argc, char** argv);

}  // namespace tq::sdk::plugin
