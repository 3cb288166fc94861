// What a Windows console without virtual-terminal mode needs to show ANSI colours: the
// console's colour attributes for a colour sequence, and where written text may be cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq::sdk::terminal {

/// The console's foreground bits (as in wincon.h).
inline constexpr uint16_t kConsoleBlue = 0x1, kConsoleGreen = 0x2, kConsoleRed = 0x4,
                          kConsoleBright = 0x8;

/// The attributes after the sequence "ESC [ `parameters` m" (codes separated by ';') is
/// applied to `current`: 0 resets to `plain`, 1 brightens, 30-37 and 90-97 set the
/// foreground, 39 puts back the foreground of `plain`; the background is kept.
uint16_t ConsoleAttributes(std::string_view parameters, uint16_t current, uint16_t plain);

/// How many bytes at the end of `text` start a UTF-8 character or an escape sequence (a
/// colour, the erasing of a line) that the next write has to complete; they are held back
/// until then.
size_t UnfinishedTail(std::string_view text);

}  // namespace tq::sdk::terminal
