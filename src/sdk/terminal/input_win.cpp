#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "sdk/outcome.h"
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
  _exit(ExitStatus(Outcome::kInterrupted));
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

// The console's own encoding is UTF-16; read as bytes, input outside the console's code
// page would arrive as question marks or not at all.
ConsoleRead ReadConsoleLine(int fd, std::string* out) {
  HANDLE console = ConsoleOf(fd);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
    return ConsoleRead::kNotConsole;
  std::wstring line;
  wchar_t chunk[256];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(console, chunk, sizeof chunk / sizeof chunk[0], &got, nullptr) || got == 0)
      return ConsoleRead::kEnd;
    line.append(chunk, got);
    size_t end = line.find(L'\n');
    if (end != std::wstring::npos) {
      line.erase(end);
      break;
    }
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  // Ctrl+Z at the start of a line is how a console user ends the input.
  if (!line.empty() && line[0] == L'\x1a') return ConsoleRead::kEnd;
  *out = Narrow(line);
  return ConsoleRead::kLine;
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
