#pragma once

#include <string>

#include "sdk/error.h"
#include "sdk/rest/client.h"

namespace tq::sdk::authentication {

/// The tokens the UAA token service issues on a refresh; the access token has its type in
/// front ("bearer eyJ...").
struct UAATokens {
  std::string access_token;
  std::string refresh_token;
};

/// Exchanges UAA refresh tokens at "<authorization endpoint>/oauth/token".
class UAARepository {
 public:
  /// `authorization_endpoint` is the host platform's "AuthorizationEndpoint"; `client` must
  /// outlive the repository.
  UAARepository(std::string authorization_endpoint, const rest::Client* client);

  /// Posts the refresh form as client "cf" with an empty secret. REST errors come back
  /// unchanged; an answer with "error" "invalid-token" gives `InvalidTokenError`, any other
  /// error code `ServerError`, both with "error_description".
  MaybeError RefreshToken(const std::string& refresh_token, UAATokens* out) const;

 private:
  std::string authorization_endpoint_;
  const rest::Client* client_;
};

/// Refreshes at the UAA token service over `http` through `TokenServiceClient`. `out` is only
/// written on success.
MaybeError RefreshUAATokens(const std::string& authorization_endpoint,
                            const std::string& refresh_token, rest::HTTPClient& http,
                            UAATokens* out);

}  // namespace tq::sdk::authentication
