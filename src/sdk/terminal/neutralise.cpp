#include "sdk/terminal/neutralise.h"

#include <cstdio>

namespace tq::sdk::terminal {
namespace {

void AppendHex(std::string* out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", value);
  *out += buffer;
}

// The length of the well-formed UTF-8 sequence at `text[i]`, or 0.
size_t SequenceLength(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The length of a colour sequence of our own at `text[i]` (an ESC), or 0.
size_t OwnColourLength(std::string_view text, size_t i) {
  std::string_view rest = text.substr(i);
  if (rest.substr(0, 4) == "\x1b[0m") return 4;
  if (rest.size() >= 7 && rest.substr(0, 5) == "\x1b[1;3" && rest[5] >= '0' && rest[5] <= '9' &&
      rest[6] == 'm') {
    return 7;
  }
  return 0;
}

}  // namespace

bool MayNeedNeutralising(std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\n') || c >= 0x7F) return true;
  }
  return false;
}

namespace {

std::string Neutralised(std::string_view text, bool keep_colours, bool keep_crlf = false) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (size_t own = keep_colours && c == 0x1b ? OwnColourLength(text, i) : 0) {
      out.append(text.substr(i, own));
      i += own;
    } else if (c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) ||
               (keep_crlf && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
      ++i;
    } else if (size_t length = SequenceLength(text, i)) {
      // U+0080 to U+009F are encoded as C2 80 to C2 9F.
      unsigned char second = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && second <= 0x9F) {
        AppendHex(&out, second);
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    } else {
      // A stray byte: 0x80 to 0x9F is a C1 control to a terminal in 8-bit mode.
      if (c <= 0x9F) {
        AppendHex(&out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string Neutralise(std::string_view text) {
  if (!MayNeedNeutralising(text)) return std::string(text);
  return Neutralised(text, false);
}

std::string NeutraliseKeepingColours(std::string_view text) {
  if (!MayNeedNeutralising(text)) return std::string(text);
  return Neutralised(text, true);
}

std::string NeutraliseTrace(std::string_view text) {
  if (!MayNeedNeutralising(text)) return std::string(text);
  return Neutralised(text, true, true);
}

}  // namespace tq::sdk::terminal
