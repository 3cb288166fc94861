#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "sdk/encoding/json.h"
#include "sdk/error.h"
#include "sdk/rest/client.h"

namespace tq::sdk::authentication {

/// Reads text members of a token service answer: each key's text into its target. Absent
/// and null members leave the target alone; an answer that is not an object (or null),
/// or a member that is not a text, is an error.
MaybeError ReadTextMembers(const Json& answer,
                           std::initializer_list<std::pair<const char*, std::string*>> members);

/// A REST client over `http` for a token service: no default headers, and the transport's
/// usual limits (`DefaultTransportOptions`) rather than the resource time-out.
rest::Client TokenServiceClient(rest::HTTPClient& http);

/// `base` without trailing "/" followed by `path`.
std::string JoinEndpoint(const std::string& base, const std::string& path);

}  // namespace tq::sdk::authentication
