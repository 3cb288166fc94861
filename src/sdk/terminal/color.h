#pragma once

#include <string>
#include <string_view>

namespace tq::sdk::terminal {

/// An ANSI foreground colour code.
using Color = int;

constexpr Color kColorDefault = 39;
constexpr Color kColorRed = 31;
constexpr Color kColorGreen = 32;
constexpr Color kColorYellow = 33;
constexpr Color kColorMagenta = 35;
constexpr Color kColorCyan = 36;

/// Whether standard output was a terminal when `InitColorSupport` ran.
bool TerminalSupportsColors();

/// The colour decision for a "CORVEL_COLOR" value (null when unset) and whether standard
/// output is a terminal: "false" turns colours off, "true" on (case-sensitive), anything
/// else follows the terminal.
bool ColorDecision(const char* corvel_color, bool terminal);

/// The colour decision for the current environment and `TerminalSupportsColors()`.
bool ColorsEnabled();

/// Fixes, once at start-up, whether standard output is a terminal and whether the colour
/// functions colour at all. Until it runs, they return their text unchanged.
void InitColorSupport();

/// Turns colouring on or off for the rest of the process (tests; start-up uses
/// `InitColorSupport`).
void SetColorsEnabled(bool enabled);

/// Whether the colour functions currently colour.
bool ColorsActive();

/// `text` wrapped in the bold colour sequence of `color` and the reset sequence when
/// colouring is on (an empty text too), else `text` unchanged.
std::string ColorizeBold(std::string_view text, Color color);

/// Appends `ColorizeBold(text, color)` to `out` without a temporary.
void AppendColorizedBold(std::string* out, std::string_view text, Color color);

/// Column headers and headings.
std::string HeaderColor(std::string_view text);
/// A command the user may type, in hints.
std::string CommandColor(std::string_view text);
/// Hints and notes.
std::string AdvisoryColor(std::string_view text);
/// The word "FAILED" and re-ask messages.
std::string FailureColor(std::string_view text);
/// The word "OK".
std::string SuccessColor(std::string_view text);
/// Names of clusters, workers, regions and the like inside messages.
std::string EntityNameColor(std::string_view text);
/// The ">" prompt marker.
std::string PromptColor(std::string_view text);
/// The first cell of every table row.
std::string TableContentHeaderColor(std::string_view text);
/// Warnings.
std::string WarningColor(std::string_view text);

/// `text` without its colour sequences: ESC "[", optionally one or two digits optionally
/// followed by ";" and one or two digits, then "m", "|" or "K".
std::string Decolorize(std::string_view text);

/// The length of the colour sequence starting at `text[pos]`, or 0 when none starts there.
size_t ColorSequenceLength(std::string_view text, size_t pos);

}  // namespace tq::sdk::terminal
