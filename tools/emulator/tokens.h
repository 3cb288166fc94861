// The emulated token services (IAM "/oidc/token", UAA "/oauth/token") and the checks of
// the bearer tokens they issue; also the plug-in repository's version listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/call.h"
#include "emulator/state.h"
#include "sdk/encoding/json.h"

namespace tq::emulator {

/// The one user and account of the emulator.
inline constexpr char kAccountID[] = "5e1a2b3c4d5e6f708192a3b4c5d6e7f8";
inline constexpr char kAccountName[] = "Emulator Account";
inline constexpr char kIMSAccountID[] = "1234567";
inline constexpr char kIAMID[] = "IAM-0EMULATOR01";
inline constexpr char kUserEmail[] = "user@example.com";
inline constexpr char kUserID[] = "3f1c9e6a-7b2d-4c8e-9a10-5d2e4f6a8b0c";
/// The "iss" claim of every issued token.
inline constexpr char kIssuer[] = "tessaro-emulator";

/// Standard Base64 with padding.
std::string Base64(std::string_view data);

/// URL-safe Base64 without padding, as JWT segments are written.
std::string Base64URL(std::string_view data);

/// Decodes URL-safe Base64 with or without padding; false on a bad character.
bool DecodeBase64URL(std::string_view text, std::string* out);

/// A JWT with `claims`, signed with HMAC-SHA256 under `key`.
std::string MakeJWT(const Json& claims, const std::string& key);

/// Checks the signature of a JWT made by `MakeJWT` and decodes its claims.
bool VerifyJWT(std::string_view token, const std::string& key, Json* claims);

/// One set of tokens as a login or a refresh returns it.
struct IssuedTokens {
  std::string access_token;  ///< IAM access token (JWT)
  std::string refresh_token;
  std::string uaa_token;  ///< UAA access token (JWT)
  std::string uaa_refresh_token;
  int64_t expiration = 0;  ///< "exp" of both access tokens, seconds since 1970
};

/// Issues IAM and UAA tokens whose "exp" lies `lifetime_s` seconds ahead (negative for
/// tokens that are already expired) and registers the refresh tokens.
IssuedTokens IssueTokens(State* state, int64_t lifetime_s);

/// The IAM token service's answer for `tokens`.
Json IAMTokenAnswer(const IssuedTokens& tokens, int64_t lifetime_s);

/// The outcome of checking an "Authorization" header.
enum class TokenCheck { kValid, kMissing, kInvalid, kExpired };

/// Checks that `authorization` is "Bearer " and an IAM access token issued here that has
/// not expired; `claims` receives its claims.
TokenCheck CheckBearerToken(const State& state, const std::string& authorization, Json* claims);

/// POST /oidc/token: refresh and password grants of the IAM token service.
void HandleIAMToken(Call& call);

/// POST /oauth/token: refresh and password grants of the UAA token service.
void HandleUAAToken(Call& call);

/// GET /cv/list/tessaro: the plug-in's published versions, oldest first; with a repository
/// directory, its listing.json as it is.
void HandlePluginListing(Call& call);

}  // namespace tq::emulator
