#pragma once

#include <initializer_list>
#include <string>

#include "sdk/encoding/json.h"

namespace tq::sdk::configuration::core_config {

/// The claims of a stored token text ("<type> <JWT>"), without checking its signature or
/// expiry; a JSON null when the text has no second part, the JWT has fewer than three
/// parts, or its claims segment is not URL-safe Base64 of a JSON object.
Json TokenClaims(const std::string& token_text);

/// The text claim at `path` (member names, outermost first) of `token_text`, or the empty
/// text when it is missing or not a text.
std::string TokenClaim(const std::string& token_text, std::initializer_list<const char*> path);

/// Decodes URL-safe Base64 `segment` after restoring its "=" padding; false when it is
/// not valid.
bool DecodeBase64URLSegment(const std::string& segment, std::string* out);

}  // namespace tq::sdk::configuration::core_config
