// The standard claims of a login token, read without checking its signature, and the
// expiry rule the endpoint client applies before every request.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/error.h"

namespace tq::plugin::resources {

/// The registered claims of a JWT; times are whole seconds since 1970, 0 when absent.
struct StandardClaims {
  std::string audience;         ///< "aud"
  std::int64_t expires_at = 0;  ///< "exp"
  std::string id;               ///< "jti"
  std::int64_t issued_at = 0;   ///< "iat"
  std::string issuer;           ///< "iss"
  std::int64_t not_before = 0;  ///< "nbf"
  std::string subject;          ///< "sub"
};

/// Decodes the claims of `token`, after an exact "bearer " or "Bearer " prefix, without
/// checking the signature. The token needs three dot-separated segments and a header
/// segment that is URL-safe Base64 (padding restored) of a JSON object; then the claims
/// are returned, those that could not be read left zero. Three segments with an
/// undecodable header give "token malformed"; anything else "cannot parse token".
MaybeError parseJWTToken(const std::string& token, StandardClaims* out);

/// Whether a present time claim is violated at `now` (seconds since 1970): "exp" before
/// now, "iat" or "nbf" after now. No margin.
bool ClaimsExpired(const StandardClaims& claims, std::int64_t now);

}  // namespace tq::plugin::resources
