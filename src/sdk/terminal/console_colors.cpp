#include "sdk/terminal/console_colors.h"

namespace tq::sdk::terminal {

uint16_t ConsoleAttributes(std::string_view parameters, uint16_t current, uint16_t plain) {
  // ANSI numbers colours red = 1, green = 2, blue = 4; the console the other way round.
  static constexpr uint16_t kColours[8] = {0,
                                           kConsoleRed,
                                           kConsoleGreen,
                                           kConsoleRed | kConsoleGreen,
                                           kConsoleBlue,
                                           kConsoleRed | kConsoleBlue,
                                           kConsoleGreen | kConsoleBlue,
                                           kConsoleRed | kConsoleGreen | kConsoleBlue};
  constexpr uint16_t kForeground = kConsoleRed | kConsoleGreen | kConsoleBlue | kConsoleBright;
  auto foreground = [&](uint16_t bits) {
    current = static_cast<uint16_t>((current & ~kForeground) | bits);
  };
  size_t pos = 0;
  // The body runs once even for empty parameters, so "ESC [ m" gives code 0 and resets.
  do {
    int code = 0;
    while (pos < parameters.size() && parameters[pos] != ';')
      code = code * 10 + (parameters[pos++] - '0');
    ++pos;
    if (code == 0) current = plain;
    if (code == 1) current |= kConsoleBright;
    // Brightness survives a colour change: "1;31" on 0x07 gives 0x0F, then 0x0C.
    if (code >= 30 && code <= 37) foreground(kColours[code - 30] | (current & kConsoleBright));
    if (code == 39) foreground((plain & kForeground) | (current & kConsoleBright));
    if (code >= 90 && code <= 97) foreground(kColours[code - 90] | kConsoleBright);
  } while (pos < parameters.size());
  return current;
}

size_t UnfinishedTail(std::string_view text) {
  size_t esc = text.rfind('\x1b');
  if (esc != std::string_view::npos && text.size() - esc < 16) {
    // A sequence is complete with the letter after its numbers ("m", "K", ...).
    size_t end = esc + 1;
    if (end < text.size() && text[end] == '[') ++end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
    if (end == text.size()) return text.size() - esc;
  }
  size_t continuation = 0;
  while (continuation < text.size() && continuation < 3 &&
         (static_cast<unsigned char>(text[text.size() - 1 - continuation]) & 0xC0) == 0x80)
    ++continuation;
  if (continuation == text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[text.size() - 1 - continuation]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > continuation + 1 ? continuation + 1 : 0;
}

}  // namespace tq::sdk::terminal
