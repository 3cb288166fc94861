/*
 * Fetches the Windows text for an error code in US English and reduces it to a bare phrase.
 */
#include <windows.h>

#include <cctype>

#include "sdk/wide_text.h"

namespace tq::sdk {

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) text = Narrow(std::wstring_view(buffer, length));
  // The system allocated this buffer, so it is released here, after the text has been copied out
  // of it.
  if (buffer != nullptr) LocalFree(buffer);
  // The system's messages end with ".\r\n".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // Also reached when the message held nothing but stops, blanks and line ends.
  if (text.empty()) return "error " + std::to_string(code);
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace tq::sdk
