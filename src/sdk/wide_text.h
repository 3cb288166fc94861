// Text at the edge of the Windows API, which takes and gives UTF-16 where this program
// keeps UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tq::sdk {

/// `text` (UTF-8) as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Widen(std::string_view text);

/// `text` (UTF-16) as UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

/// The system's message (Windows only) for the error `code` (a GetLastError value), one line, the
/// first letter in lower case; "error N" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace tq::sdk
