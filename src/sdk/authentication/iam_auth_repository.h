#pragma once

#include <string>

#include "sdk/authentication/oauth_client.h"
#include "sdk/error.h"
#include "sdk/rest/client.h"

namespace tq::sdk::authentication {

/// The tokens the IAM token service issues on a refresh, each with its type in front
/// where it is an access token ("Bearer eyJ...").
struct IAMTokens {
  std::string iam_access_token;
  std::string iam_refresh_token;
  std::string uaa_access_token;
  std::string uaa_refresh_token;
};

/// The IAM token service's base URL for a platform API endpoint: the first label of the
/// host name becomes "iam" and the scheme becomes https ("http://api.example.com" gives
/// "https://iam.example.com"; an endpoint without a scheme gets one). "" for an empty
/// endpoint or one that cannot be parsed.
std::string IAMTokenEndpoint(const std::string& api_endpoint);

/// Exchanges IAM refresh tokens at "<IAM token endpoint>/oidc/token".
class IAMAuthRepository {
 public:
  /// `api_endpoint` is the host platform's API endpoint (its "Target"); `client` must
  /// outlive the repository.
  IAMAuthRepository(std::string api_endpoint, const rest::Client* client,
                    OAuthClient oauth_client = IAMOAuthClient());

  /// Posts the refresh form with Basic client authentication. REST errors come back
  /// unchanged; a JSON error answer with "errorCode" "CVNIM0407E" gives
  /// `InvalidTokenError`, any other code `ServerError` (the description is "errorDetails",
  /// or "errorMessage" when that is empty).
  MaybeError RefreshToken(const std::string& refresh_token, IAMTokens* out) const;

 private:
  std::string api_endpoint_;
  const rest::Client* client_;
  OAuthClient oauth_client_;
};

/// Refreshes at the IAM token service for `api_endpoint` over `http` through
/// `TokenServiceClient`. `out` is only written on success.
MaybeError RefreshIAMTokens(const std::string& api_endpoint, const std::string& refresh_token,
                            rest::HTTPClient& http, IAMTokens* out);

}  // namespace tq::sdk::authentication
