#pragma once

#include <string>

namespace tq::sdk::authentication {

/// The host CLI's OAuth client credentials for the IAM token service.
struct OAuthClient {
  std::string id = "cv";      ///< client identifier
  std::string secret = "cv";  ///< client secret
};

/// The IAM client credentials: "cv" and "cv", each replaced by the environment variable
/// "CORVEL_IAM_CLIENT_ID" or "CORVEL_IAM_CLIENT_SECRET" when that is set and not empty.
OAuthClient IAMOAuthClient();

/// "Basic " followed by the standard Base64 encoding of `id` + ":" + `secret`.
std::string BasicAuthorization(const std::string& id, const std::string& secret);

}  // namespace tq::sdk::authentication
