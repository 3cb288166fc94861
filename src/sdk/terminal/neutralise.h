// Making outside text safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tq::sdk::terminal {

/// `text` with every character that a terminal would act on made visible: C0 controls
/// other than tab and line feed and DEL in caret form ("^[" for ESC, "^M" for a carriage
/// return, "^?" for DEL), C1 controls (U+0080 to U+009F, or such a byte standing alone)
/// as "\x9b". Everything else, invalid UTF-8 included, is kept as it is.
std::string Neutralise(std::string_view text);

/// False when `Neutralise` would certainly leave `text` as it is (a quick scan).
bool MayNeedNeutralising(std::string_view text);

/// `Neutralise`, except that the colour sequences this program writes itself (ESC "[0m" and
/// ESC "[1;3Nm") are kept: what goes to the terminal is neutralised as a whole, after
/// colouring. Text without control bytes comes back unchanged.
std::string NeutraliseKeepingColours(std::string_view text);

/// `NeutraliseKeepingColours` that also keeps a carriage return followed by a line feed,
/// as the HTTP heads in the trace end their lines.
std::string NeutraliseTrace(std::string_view text);

}  // namespace tq::sdk::terminal
