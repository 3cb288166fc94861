// Text for the wide-character APIs of Windows: UTF-8 to UTF-16 and back, one code unit per
// wchar_t element whatever its size.
#pragma once

#include <string>
#include <string_view>

namespace tq::sdk {

/// UTF-16 of `text`; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::wstring WidenUTF8(std::string_view text);

/// UTF-8 of the UTF-16 `text`; a lone surrogate becomes U+FFFD.
std::string NarrowUTF16(std::wstring_view text);

}  // namespace tq::sdk
