/*
 * Converts between UTF-8 and UTF-16 and puts a replacement character where the input cannot be
 * decoded. Widening decodes one code point at a time and splits those above 0xFFFF into a
 * surrogate pair; narrowing joins such pairs before it encodes them.
 */
#include "sdk/wide_text.h"

namespace tq::sdk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `text[*i]`, advancing `*i` past it; invalid, overlong and
// surrogate sequences give U+FFFD for their first byte.
char32_t NextCodePoint(std::string_view text, size_t* i) {
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  ++*i;
  if (lead < 0x80) return lead;
  // The lead byte tells how many bytes follow; 0x80 to 0xC1 and 0xF5 upwards cannot start a
  // sequence.
  int extra = lead >= 0xF0 && lead <= 0xF4 ? 3
              : lead >= 0xE0               ? (lead < 0xF0 ? 2 : -1)
              : lead >= 0xC2               ? 1
                                           : -1;
  // Just the lead byte has been passed, so decoding resumes right after it: E2 82 at the end of
  // the text gives two replacements.
  if (extra < 0 || *i + extra > text.size()) return kReplacement;
  // Keeps the payload bits of the lead byte: mask 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes.
  char32_t code = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char c = static_cast<unsigned char>(text[*i + k]);
    if ((c & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (c & 0x3F);
  }
  static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, which is below 0x800, and is refused.
  if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return kReplacement;
  }
  *i += extra;
  return code;
}

void AppendUTF8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = NextCodePoint(text, &i);
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600 here and becomes D83D DE00.
      code -= 0x10000;
      wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(code));
    }
  }
  return wide;
}

std::string Narrow(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUTF8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &narrow);
        // Passes the low half; the loop's own step passes the high one.
        ++i;
        continue;
      }
    }
    AppendUTF8(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit, &narrow);
  }
  return narrow;
}

}  // namespace tq::sdk
