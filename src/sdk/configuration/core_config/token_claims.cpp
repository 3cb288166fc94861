/*
 * Extracts claims from a stored token by splitting it at spaces and dots, decoding the middle
 * segment and parsing it as JSON. Each failure along the way becomes a JSON null, which TokenClaim
 * in turn reports as empty text.
 */
#include "sdk/configuration/core_config/token_claims.h"

#include <vector>

#include "sdk/encoding/json_parse.h"

namespace tq::sdk::configuration::core_config {
namespace {

// Empty parts are kept, so "a..b" split at '.' gives three parts and empty text gives one.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

int Base64URLValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

bool DecodeBase64URLSegment(const std::string& segment, std::string* out) {
  std::string s = segment;
  if (s.size() % 4 == 2) s += "==";
  if (s.size() % 4 == 3) s += "=";
  // Only a length of 4n+1 still fails here, as no whole number of bytes encodes to it.
  if (s.size() % 4 != 0) return false;
  std::string decoded;
  for (size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    int pad = 0;
    unsigned bits = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = s[i + k];
      int v;
      // Padding counts only in the last two places of the final group; elsewhere '=' falls through
      // to the alphabet lookup and is rejected.
      if (c == '=' && last && k >= 2) {
        ++pad;
        v = 0;
      } else {
        if (pad > 0) return false;  // data after padding
        v = Base64URLValue(c);
        if (v < 0) return false;
      }
      bits = (bits << 6) | static_cast<unsigned>(v);
    }
    // Four 6-bit values make 24 bits, and each pad drops one byte: "TQ" becomes "TQ==", values 19
    // and 16 give 0x4D0000, and only "M" is kept.
    decoded += static_cast<char>((bits >> 16) & 0xFF);
    if (pad < 2) decoded += static_cast<char>((bits >> 8) & 0xFF);
    if (pad < 1) decoded += static_cast<char>(bits & 0xFF);
  }
  *out = std::move(decoded);
  return true;
}

Json TokenClaims(const std::string& token_text) {
  auto words = Split(token_text, ' ');
  if (words.size() < 2) return nullptr;
  auto segments = Split(words[1], '.');
  if (segments.size() < 3) return nullptr;
  std::string payload;
  if (!DecodeBase64URLSegment(segments[1], &payload)) return nullptr;
  Json claims;
  if (ParseJSON(payload, &claims, "the token") || !claims.is_object()) return nullptr;
  return claims;
}

std::string TokenClaim(const std::string& token_text, std::initializer_list<const char*> path) {
  Json v = TokenClaims(token_text);
  for (const char* name : path) {
    if (!v.is_object()) return "";
    auto it = v.find(name);
    if (it == v.end()) return "";
    // The element lives inside v, so it is copied out before v is overwritten.
    Json next = *it;
    v = std::move(next);
  }
  return v.is_string() ? v.get<std::string>() : "";
}

}  // namespace tq::sdk::configuration::core_config
