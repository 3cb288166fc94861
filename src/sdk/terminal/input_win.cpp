#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "sdk/terminal/input.h"
#include "sdk/wide_text.h"

namespace tq::sdk::terminal {
namespace {

// What the console control handler needs to put the console back; written before the
// handler is installed.
HANDLE saved_console = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

BOOL WINAPI RestoreAndExit(DWORD) {
  SetConsoleMode(saved_console, saved_mode);
  _exit(2);
}

HANDLE ConsoleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

// The C runtime's isatty also says yes for NUL, which is a character device too.
bool IsTerminal(int fd) {
  DWORD mode = 0;
  HANDLE console = ConsoleOf(fd);
  return console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) != 0;
}

MaybeError SilenceEcho(int fd) {
  HANDLE console = ConsoleOf(fd);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
    return MakeError(SystemErrorText(GetLastError()));
  saved_console = console;
  saved_mode = mode;
  SetConsoleCtrlHandler(RestoreAndExit, TRUE);
  DWORD quiet =
      (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(console, quiet)) {
    MaybeError err = MakeError(SystemErrorText(GetLastError()));
    SetConsoleCtrlHandler(RestoreAndExit, FALSE);
    return err;
  }
  return std::nullopt;
}

void RestoreEcho(int) {
  SetConsoleMode(saved_console, saved_mode);
  SetConsoleCtrlHandler(RestoreAndExit, FALSE);
}

}  // namespace tq::sdk::terminal
