#include "sdk/rest/url.h"

#include <cctype>

#include "sdk/encoding/sprintf.h"
#include "sdk/strings.h"

namespace tq::sdk::rest {
namespace {

bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Error ParseError(const std::string& raw, const std::string& why) {
  return MakeError(Sprintf("parse %q: %s", {raw, why}));
}

// Length of a leading "scheme:" (without the colon), 0 when there is none.
size_t SchemeLength(const std::string& raw) {
  if (raw.empty() || !std::isalpha(static_cast<unsigned char>(raw[0]))) return 0;
  for (size_t i = 1; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    // "localhost:80" gives 9 here, so a host and port without "//" parse as scheme "localhost" and
    // path "80".
    if (c == ':') return i;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

}  // namespace

std::string URL::Hostname() const {
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    // In "[::1]:8080" the bracket closes at 4, so 3 characters from index 1 give "::1".
    return host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  size_t colon = host.rfind(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

std::string URL::Port() const {
  size_t start = 0;
  if (!host.empty() && host[0] == '[') {
    start = host.find(']');
    if (start == std::string::npos) return "";
  }
  // Starting at the closing bracket skips the colons inside the address: "[::1]:8080" gives
  // "8080".
  size_t colon = host.find(':', start);
  return colon == std::string::npos ? "" : host.substr(colon + 1);
}

std::string URL::RequestURI() const {
  std::string out = path.empty() ? "/" : path;
  // The flag, not the text, decides, so "/a?" keeps its bare question mark.
  if (has_query) out += "?" + query;
  return out;
}

std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (has_authority || !host.empty() || !userinfo.empty()) {
    out += "//";
    if (!userinfo.empty()) out += userinfo + "@";
    out += host;
    // Without this slash a relative path would run into the host: "a" and "b" would become "ab".
    if (!path.empty() && path[0] != '/') out += "/";
  }
  out += path;
  if (has_query) out += "?" + query;
  if (has_fragment) out += "#" + fragment;
  return out;
}

MaybeError ParseURL(const std::string& raw, URL* out) {
  for (unsigned char c : raw) {
    if (c < 0x20 || c == 0x7f) return ParseError(raw, "net/url: invalid control character in URL");
  }
  URL u;
  std::string rest = raw;
  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    u.has_fragment = true;
    u.fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  size_t question = rest.find('?');
  if (question != std::string::npos) {
    u.has_query = true;
    u.query = rest.substr(question + 1);
    rest.resize(question);
  }
  size_t scheme_length = SchemeLength(rest);
  if (scheme_length > 0) {
    u.scheme = ToLower(rest.substr(0, scheme_length));
    rest.erase(0, scheme_length + 1);
  } else if (!rest.empty() && rest[0] == ':') {
    return ParseError(raw, "missing protocol scheme");
  } else {
    size_t colon = rest.find(':');
    if (colon != std::string::npos && rest.find('/') > colon) {
      return ParseError(raw, "first path segment in URL cannot contain colon");
    }
  }
  if (rest.rfind("//", 0) == 0) {
    u.has_authority = true;
    size_t end = rest.find('/', 2);
    std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    rest = end == std::string::npos ? "" : rest.substr(end);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      u.userinfo = authority.substr(0, at);
      authority.erase(0, at + 1);
    }
    if (!authority.empty() && authority[0] == '[' && authority.find(']') == std::string::npos) {
      return ParseError(raw, "missing ']' in host");
    }
    u.host = authority;
  }
  u.path = rest;
  *out = std::move(u);
  return std::nullopt;
}

std::string QueryEscape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The byte is unsigned, so the shift stays within 0 to 15: 0xE9 becomes "%E9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool QueryUnescape(std::string_view text, std::string* out) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      result += ' ';
    } else if (c == '%') {
      // Both digits must exist: "%4" is refused, "%41" gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= text.size()) return false;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      result += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      result += c;
    }
  }
  *out = std::move(result);
  return true;
}

std::string EncodeValues(const Values& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    std::string key = QueryEscape(name);
    for (const std::string& value : list) {
      // Each pair adds at least "=", so the text is empty only before the first one, even for an
      // empty name. A name with an empty list adds nothing.
      if (!out.empty()) out += '&';
      out += key + "=" + QueryEscape(value);
    }
  }
  return out;
}

Values ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    size_t amp = query.find('&');
    // Without "&" amp is npos and the pair is the whole remainder; the next line then empties
    // query, which ends the loop.
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t eq = pair.find('=');
    std::string name, value;
    if (!QueryUnescape(pair.substr(0, eq), &name)) continue;
    // A name without "=" keeps the empty value, so "a" and "a=" read alike.
    if (eq != std::string_view::npos && !QueryUnescape(pair.substr(eq + 1), &value)) continue;
    // Repeated names collect: "a=1&a=2" stores "1" and "2" under "a".
    values[name].push_back(value);
  }
  return values;
}

}  // namespace tq::sdk::rest
