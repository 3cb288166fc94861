/*
 * Splits a JWT at its dots, decodes the header and payload segments and copies the claims into a
 * StandardClaims, which ClaimsExpired then compares with a given time. The signature segment is
 * counted but not decoded. A bad header fails the parse, while a bad payload only leaves the
 * claims at their defaults.
 */
#include "plugin/resources/jwt_token.h"

#include <cmath>
#include <vector>

#include "sdk/configuration/core_config/token_claims.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/json_parse.h"

namespace tq::plugin::resources {
namespace {

using sdk::configuration::core_config::DecodeBase64URLSegment;

bool DecodeJSONSegment(const std::string& segment, Json* out) {
  std::string text;
  if (!DecodeBase64URLSegment(segment, &text)) return false;
  return !ParseJSON(text, out, "the token");
}

void ReadText(const Json& claims, const char* name, std::string* out) {
  auto it = claims.find(name);
  if (it != claims.end() && it->is_string()) *out = it->get<std::string>();
}

// A missing or non-numeric claim leaves *out alone, so it stays 0, which ClaimsExpired takes as
// absent.
void ReadTime(const Json& claims, const char* name, std::int64_t* out) {
  auto it = claims.find(name);
  if (it == claims.end()) return;
  if (it->is_number_integer()) {
    *out = it->get<std::int64_t>();
  } else if (it->is_number_float()) {
    // The bound lies just below 2^63, about 9.22e18, because casting a larger double to int64 is
    // undefined; 1700000000.9 becomes 1700000000.
    double value = it->get<double>();
    // Some issuers write times with a fraction; whole seconds are what counts.
    if (std::isfinite(value) && std::fabs(value) < 9.2e18)
      *out = static_cast<std::int64_t>(std::trunc(value));
  }
}

}  // namespace

MaybeError parseJWTToken(const std::string& token, StandardClaims* out) {
  std::string jwt = token;
  if (jwt.rfind("bearer ", 0) == 0 || jwt.rfind("Bearer ", 0) == 0) jwt = jwt.substr(7);

  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    size_t dot = jwt.find('.', start);
    // At the last segment dot is npos, and the huge count makes substr stop at the end of the
    // text; "a..c" gives three segments, the middle one empty.
    segments.push_back(jwt.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (segments.size() != 3) return MakeError("cannot parse token");

  Json header;
  if (!DecodeJSONSegment(segments[0], &header) || !header.is_object())
    return MakeError("token malformed");

  StandardClaims claims;
  Json payload;
  if (DecodeJSONSegment(segments[1], &payload) && payload.is_object()) {
    ReadText(payload, "aud", &claims.audience);
    ReadTime(payload, "exp", &claims.expires_at);
    ReadText(payload, "jti", &claims.id);
    ReadTime(payload, "iat", &claims.issued_at);
    ReadText(payload, "iss", &claims.issuer);
    ReadTime(payload, "nbf", &claims.not_before);
    ReadText(payload, "sub", &claims.subject);
  }
  *out = claims;
  return std::nullopt;
}

// A time equal to a claim passes: with expires_at 100, now 100 is accepted and 101 is expired.
bool ClaimsExpired(const StandardClaims& claims, std::int64_t now) {
  if (claims.expires_at != 0 && now > claims.expires_at) return true;
  if (claims.issued_at != 0 && now < claims.issued_at) return true;
  if (claims.not_before != 0 && now < claims.not_before) return true;
  return false;
}

}  // namespace tq::plugin::resources
