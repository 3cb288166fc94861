#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "sdk/terminal/console_colors.h"
#include "sdk/terminal/standard_output.h"
#include "sdk/wide_text.h"

namespace tq::sdk::terminal {
namespace {

enum class Console { kNone, kVirtualTerminal, kRendered };

struct OutputState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Console console = Console::kNone;
  WORD plain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  // Bytes of a UTF-8 character or a colour sequence cut off at the end of the last write.
  std::string carry;
};

// A console that interprets ANSI sequences itself is switched to do so; an older one gets
// them rendered as console colours.
OutputState& Output() {
  static OutputState state = [] {
    OutputState s;
    s.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (s.handle == INVALID_HANDLE_VALUE || s.handle == nullptr || !GetConsoleMode(s.handle, &mode))
      return s;
    s.console = SetConsoleMode(s.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)
                    ? Console::kVirtualTerminal
                    : Console::kRendered;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(s.handle, &info)) s.plain = info.wAttributes;
    return s;
  }();
  return state;
}

int WriteBytes(HANDLE handle, std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
      DWORD e = GetLastError();
      return e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE ? EPIPE : EIO;
    }
    data.remove_prefix(written);
  }
  return 0;
}

// The console takes UTF-16, whatever its code page.
int WriteText(HANDLE handle, std::string_view text) {
  std::wstring wide = Widen(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
      return EIO;
    rest.remove_prefix(written);
  }
  return 0;
}

// Blanks from the cursor to the end of its line, as "ESC [ K" does.
void EraseToEndOfLine(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle, &info) || info.dwSize.X <= info.dwCursorPosition.X)
    return;
  DWORD length = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD done = 0;
  FillConsoleOutputCharacterW(handle, L' ', length, info.dwCursorPosition, &done);
  FillConsoleOutputAttribute(handle, info.wAttributes, length, info.dwCursorPosition, &done);
}

// Text between escape sequences goes out as it is; each "ESC [ n ; ... m" becomes a change
// of the console's colours and "ESC [ K" erases the rest of the line; others are dropped.
int WriteRendered(OutputState& out, std::string_view data) {
  WORD current = out.plain;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out.handle, &info)) current = info.wAttributes;
  while (!data.empty()) {
    size_t esc = data.find('\x1b');
    if (int e = WriteText(out.handle, data.substr(0, esc))) return e;
    if (esc == std::string_view::npos) break;
    size_t end = esc + 1;
    const bool csi = end < data.size() && data[end] == '[';
    if (csi) ++end;
    while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == ';')) ++end;
    if (csi && end < data.size()) {
      if (data[end] == 'm') {
        current = ConsoleAttributes(data.substr(esc + 2, end - esc - 2), current, out.plain);
        SetConsoleTextAttribute(out.handle, current);
      } else if (data[end] == 'K') {
        EraseToEndOfLine(out.handle);
      }
      ++end;
    }
    data.remove_prefix(end);
  }
  return 0;
}

}  // namespace

bool ReserveStandardDescriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    if (fd == 1) stdout_closed = true;
    int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
  // Output goes out byte for byte as on other systems: no CR added before each LF.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  return stdout_closed;
}

bool StandardOutputIsTerminal() {
  return Output().console != Console::kNone;
}

int WriteStandardOutput(const char* data, std::size_t size) {
  OutputState& out = Output();
  if (out.console == Console::kNone) return WriteBytes(out.handle, std::string_view(data, size));
  std::string text = std::move(out.carry);
  text.append(data, size);
  const size_t tail = UnfinishedTail(text);
  out.carry = text.substr(text.size() - tail);
  text.resize(text.size() - tail);
  if (out.console == Console::kVirtualTerminal) return WriteText(out.handle, text);
  return WriteRendered(out, text);
}

}  // namespace tq::sdk::terminal
