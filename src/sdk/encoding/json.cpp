#include "sdk/encoding/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/encoding/json_parse.h"

namespace tq {
namespace {

const char kHex[] = "0123456789abcdef";

// Writes four digits, highest first, so `code` must fit in 16 bits; AppendJSONString passes only
// ASCII, U+2028 or U+2029.
void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are invalid.
size_t Utf8SequenceLength(std::string_view s, size_t i, unsigned* code) {
  unsigned char c = s[i];
  size_t n;
  unsigned cp;
  if (c < 0x80) {
    *code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop inside `s`.
  if (i + n > s.size()) return 0;
  // Each further byte adds six bits: E2 80 A8 goes from 0x2 to 0x80 to 0x2028.
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are invalid.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return 0;
  *code = cp;
  return n;
}

// ASCII written as it is: printable, and none of '"', '\\', '<', '>' and '&'.
bool IsPlainByte(unsigned char c) {
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
    for (char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
    return plain;
  }();
  return kPlain[c];
}

// A style with the length after which writing stops (0: none).
struct Layout : JSONStyle {
  size_t max_bytes = 0;
};

void Encode(std::string& out, const Json& v, const Layout& style, int depth);

// Only a longer text is full, and nothing is taken back from `out`, so a result no longer than
// max_bytes is complete.
bool Full(const std::string& out, const Layout& style) {
  return style.max_bytes != 0 && out.size() > style.max_bytes;
}

// Breaks the line even with an empty indent, so callers test `pretty` first; the prefix is thus
// unused in compact text.
void Newline(std::string& out, const Layout& style, int depth) {
  out += '\n';
  out += style.prefix;
  for (int i = 0; i < depth; ++i) out += style.indent;
}

void EncodeObject(std::string& out, const Json& v, const Layout& style, int depth) {
  if (v.empty()) {
    out += "{}";
    return;
  }
  // Sorting iterators gives the key order without copying or changing `v`.
  std::vector<Json::const_iterator> members;
  for (auto it = v.begin(); it != v.end(); ++it) members.push_back(it);
  if (style.sort_keys)
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.key() < b.key(); });
  const bool pretty = !style.indent.empty();
  out += '{';
  bool first = true;
  for (const auto& it : members) {
    // Once a nested value has hit the limit, each enclosing level stops at its next test as well,
    // since `out` does not shrink.
    if (Full(out, style)) return;
    if (!first) out += ',';
    first = false;
    if (pretty) Newline(out, style, depth + 1);
    AppendJSONString(out, it.key());
    out += pretty ? ": " : ":";
    Encode(out, it.value(), style, depth + 1);
  }
  if (Full(out, style)) return;
  if (pretty) Newline(out, style, depth);
  out += '}';
}

void EncodeArray(std::string& out, const Json& v, const Layout& style, int depth) {
  if (v.empty()) {
    out += "[]";
    return;
  }
  const bool pretty = !style.indent.empty();
  out += '[';
  bool first = true;
  for (const auto& e : v) {
    if (Full(out, style)) return;
    if (!first) out += ',';
    first = false;
    if (pretty) Newline(out, style, depth + 1);
    Encode(out, e, style, depth + 1);
  }
  if (Full(out, style)) return;
  if (pretty) Newline(out, style, depth);
  out += ']';
}

void Encode(std::string& out, const Json& v, const Layout& style, int depth) {
  if (Full(out, style)) return;
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      break;
    // Kept apart from signed integers so that values above the int64 range, such as
    // 18446744073709551615, keep their digits.
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      out += FormatJSONNumber(v.get<double>());
      break;
    case Json::value_t::string:
      AppendJSONString(out, v.get_ref<const std::string&>());
      break;
    case Json::value_t::object:
      EncodeObject(out, v, style, depth);
      break;
    case Json::value_t::array:
      EncodeArray(out, v, style, depth);
      break;
    case Json::value_t::binary:
      out += "null";
      break;
  }
}

}  // namespace

bool IsPlainJSONText(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x80 * kOnes;
  auto has = [](uint64_t word, unsigned char c) {
    const uint64_t x = word ^ (c * kOnes);
    return (x - kOnes) & ~x;
  };
  // A byte of 0x80 or more marks itself; the others are marked when below 0x20 or one of
  // the five escaped characters. A mark above a true one may be false, which is all the same
  // here.
  auto plain = [&](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    const uint64_t marks = word | ((word - 0x20 * kOnes) & ~word) | has(word, '"') |
                           has(word, '\\') | has(word, '<') | has(word, '>') | has(word, '&');
    return (marks & kTops) == 0;
  };
  if (s.size() < 8) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return IsPlainByte(static_cast<unsigned char>(c)); });
  }
  // Eight bytes at a time, the last eight overlapping the word before them.
  for (size_t i = 0; i + 8 < s.size(); i += 8) {
    if (!plain(s.data() + i)) return false;
  }
  return plain(s.data() + s.size() - 8);
}

void AppendJSONString(std::string& out, std::string_view s) {
  // Most texts are plain ASCII with nothing to escape: they are copied in one go.
  if (IsPlainJSONText(s)) {
    out += '"';
    out.append(s);
    out += '"';
    return;
  }
  out += '"';
  size_t run = 0;  // start of the pending run of bytes that need no escaping
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
      ++i;
      continue;
    }
    unsigned code = 0;
    size_t n = c < 0x80 ? 1 : Utf8SequenceLength(s, i, &code);
    // C1 controls are escaped too: a terminal acts on them (U+009D starts an OSC).
    if (n > 1 && code != 0x2028 && code != 0x2029 && code > 0x9F) {
      i += n;
      continue;
    }
    out.append(s.substr(run, i - run));
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (n == 0)
          out += "\\ufffd";
        else
          AppendUnicodeEscape(out, n == 1 ? c : code);
    }
    i += n == 0 ? 1 : n;
    run = i;
  }
  out.append(s.substr(run));
  out += '"';
}

bool IsValidUTF8(std::string_view text) {
  unsigned code = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8SequenceLength(text, i, &code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string FormatJSONNumber(double value) {
  if (std::isnan(value) || std::isinf(value)) return "null";
  char buf[64];
  double a = std::fabs(value);
  // Zero is excluded because it would pass the lower test. The bounds are uneven: 1e-6 is still
  // written 0.000001, while 1e21 becomes 1e+21.
  bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto res = std::to_chars(buf, buf + sizeof buf, value,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, res.ptr);
  if (exponent) {
    // "1e-07" is written "1e-7".
    size_t n = s.size();
    // "1e-10" keeps both digits. Positive exponents start at 21 here and so have no leading zero
    // to drop.
    if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
  }
  return s;
}

std::string EncodeJSON(const Json& value, const JSONStyle& style) {
  return EncodeJSONLimited(value, style, 0);
}

std::string EncodeJSONLimited(const Json& value, const JSONStyle& style, size_t max_bytes) {
  Layout layout;
  static_cast<JSONStyle&>(layout) = style;
  layout.max_bytes = max_bytes;
  std::string out;
  Encode(out, value, layout, 0);
  return out;
}

std::string EncodeJSONIndent(const Json& value, const std::string& indent) {
  JSONStyle style;
  style.indent = indent;
  return EncodeJSON(value, style);
}

}  // namespace tq
