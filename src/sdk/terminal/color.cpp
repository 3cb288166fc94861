/*
 * Wraps text in bold colour escape sequences, and recognises or strips such sequences. Two
 * process-wide flags hold whether standard output is a terminal and whether colouring is on. Both
 * start false, so text stays plain until InitColorSupport or SetColorsEnabled turns colouring on;
 * InitColorSupport overwrites an earlier SetColorsEnabled. The named helpers pass through
 * ColorizeBold to AppendColorizedBold, which checks the active flag. Stripping ignores both flags.
 */
#include "sdk/terminal/color.h"

#include <cstdlib>
#include <cstring>

#include "sdk/terminal/standard_output.h"

namespace tq::sdk::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr int kBold = 1;

bool terminal_supports_colors = false;
bool colors_active = false;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Up to two digits at `pos`; returns how many.
size_t Digits(std::string_view text, size_t pos) {
  size_t n = 0;
  while (n < 2 && pos + n < text.size() && IsDigit(text[pos + n])) ++n;
  return n;
}

void AppendInt(std::string* out, int v) {
  if (v < 0) {
    *out += '-';
    v = -v;
  }
  // The recursion writes the higher digits first: 35 puts out "3", then "5".
  if (v >= 10) AppendInt(out, v / 10);
  *out += static_cast<char>('0' + v % 10);
}

}  // namespace

bool TerminalSupportsColors() {
  return terminal_supports_colors;
}

// Only the exact words count; "TRUE", "1" or an unset variable leaves the choice to the terminal.
bool ColorDecision(const char* corvel_color, bool terminal) {
  if (corvel_color != nullptr) {
    if (std::strcmp(corvel_color, "false") == 0) return false;
    if (std::strcmp(corvel_color, "true") == 0) return true;
  }
  return terminal;
}

// Reads the environment at each call, while ColorsActive returns the stored decision.
bool ColorsEnabled() {
  return ColorDecision(std::getenv("CORVEL_COLOR"), terminal_supports_colors);
}

void InitColorSupport() {
  // Must come first, because ColorsEnabled falls back on this flag.
  terminal_supports_colors = StandardOutputIsTerminal();
  colors_active = ColorsEnabled();
}

void SetColorsEnabled(bool enabled) {
  colors_active = enabled;
}

bool ColorsActive() {
  return colors_active;
}

void AppendColorizedBold(std::string* out, std::string_view text, Color color) {
  if (!colors_active) {
    out->append(text);
    return;
  }
  // ESC "[%d;%dm%s" ESC "[0m", built by hand because tables call this per cell.
  *out += kEsc;
  *out += '[';
  AppendInt(out, kBold);
  *out += ';';
  AppendInt(out, color);
  *out += 'm';
  out->append(text);
  *out += kEsc;
  out->append("[0m");
}

std::string ColorizeBold(std::string_view text, Color color) {
  std::string out;
  // With a two-digit colour the opening sequence takes 7 bytes and the closing one 4, so 12 spares
  // a second allocation.
  out.reserve(text.size() + 12);
  AppendColorizedBold(&out, text, color);
  return out;
}

std::string HeaderColor(std::string_view text) {
  return ColorizeBold(text, kColorDefault);
}
std::string CommandColor(std::string_view text) {
  return ColorizeBold(text, kColorYellow);
}
std::string AdvisoryColor(std::string_view text) {
  return ColorizeBold(text, kColorYellow);
}
std::string FailureColor(std::string_view text) {
  return ColorizeBold(text, kColorRed);
}
std::string SuccessColor(std::string_view text) {
  return ColorizeBold(text, kColorGreen);
}
std::string EntityNameColor(std::string_view text) {
  return ColorizeBold(text, kColorCyan);
}
std::string PromptColor(std::string_view text) {
  return ColorizeBold(text, kColorCyan);
}
std::string TableContentHeaderColor(std::string_view text) {
  return ColorizeBold(text, kColorCyan);
}
std::string WarningColor(std::string_view text) {
  return ColorizeBold(text, kColorMagenta);
}

size_t ColorSequenceLength(std::string_view text, size_t pos) {
  // The pattern's digit runs are followed only by non-digits (";" or the final
  // character), so matching greedily gives the same result as a backtracking matcher.
  if (pos + 1 >= text.size() || text[pos] != kEsc || text[pos + 1] != '[') return 0;
  size_t i = pos + 2;
  size_t n = Digits(text, i);
  // Digits are optional, so a bare ESC "[m" matches with length 3.
  if (n > 0) {
    i += n;
    if (i < text.size() && text[i] == ';') {
      size_t m = Digits(text, i + 1);
      // Without digits after the ";" the position stays on it, and the final check rejects the
      // sequence.
      if (m > 0) i += 1 + m;
    }
  }
  // For ESC "[1;31m" at 0 the "m" is at 6, giving length 7. A third digit in a run, as in ESC
  // "[123m", fails here.
  if (i < text.size() && (text[i] == 'm' || text[i] == '|' || text[i] == 'K')) return i + 1 - pos;
  return 0;
}

std::string Decolorize(std::string_view text) {
  size_t esc = text.find(kEsc);
  if (esc == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (esc != std::string_view::npos) {
    size_t len = ColorSequenceLength(text, esc);
    if (len > 0) {
      out.append(text, start, esc - start);
      start = esc + len;
      esc = text.find(kEsc, start);
    } else {
      // An ESC that starts no sequence is kept: start does not move, so the next append copies it
      // along.
      esc = text.find(kEsc, esc + 1);
    }
  }
  out.append(text, start);
  return out;
}

}  // namespace tq::sdk::terminal
