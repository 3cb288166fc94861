// Login tokens as stored by the host: the endpoint's claims and the host's token facts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/resources/jwt_token.h"
#include "sdk/configuration/core_config/token_claims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string token(reinterpret_cast<const char*>(data), size);
  tq::plugin::resources::StandardClaims claims;
  if (!tq::plugin::resources::parseJWTToken(token, &claims))
    (void)tq::plugin::resources::ClaimsExpired(claims, 1500000000);
  namespace cc = tq::sdk::configuration::core_config;
  (void)cc::TokenClaim(token, {"account", "ims"});
  (void)cc::TokenClaim(token, {"user_name"});
  return 0;
}
