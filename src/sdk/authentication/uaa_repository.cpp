#include "sdk/authentication/uaa_repository.h"

#include "sdk/authentication/oauth_client.h"
#include "sdk/authentication/token_answer.h"
#include "sdk/authentication/token_errors.h"

namespace tq::sdk::authentication {

UAARepository::UAARepository(std::string authorization_endpoint, const rest::Client* client)
    : authorization_endpoint_(std::move(authorization_endpoint)), client_(client) {}

MaybeError UAARepository::RefreshToken(const std::string& refresh_token, UAATokens* out) const {
  rest::Request request(JoinEndpoint(authorization_endpoint_, "/oauth/token"));
  request.Method("POST")
      .Set("Authorization", BasicAuthorization("cf", ""))
      .Field("grant_type", "refresh_token")
      .Field("refresh_token", refresh_token)
      .Field("scope", "");

  // Filled by the decoders through references, so they must outlive the request; they stay empty
  // when the answer lacks the member.
  std::string access_token, token_type, new_refresh_token;
  auto success = rest::Record::Decoder([&](const Json& answer) {
    return ReadTextMembers(answer, {{"access_token", &access_token},
                                    {"token_type", &token_type},
                                    {"refresh_token", &new_refresh_token}});
  });
  std::string error_code, error_description;
  auto failure = rest::Record::Decoder([&](const Json& answer) {
    return ReadTextMembers(answer,
                           {{"error", &error_code}, {"error_description", &error_description}});
  });
  rest::HTTPResponse response;
  if (auto err = client_->Do(request, success, failure, &response)) return err;

  // An error code is looked at before the token, so the service's own description reaches the
  // caller and not the general message about a missing token.
  if (!error_code.empty()) {
    if (error_code == "invalid-token") return InvalidTokenError(error_description);
    return ServerError(response.status_code, error_code, error_description);
  }
  // Catches answers that decode without complaint but carry no token, such as a JSON null, which
  // ReadTextMembers accepts.
  if (access_token.empty()) return MakeError("the UAA token service answered without a token");
  out->access_token = token_type + " " + access_token;
  out->refresh_token = new_refresh_token;
  return std::nullopt;
}

MaybeError RefreshUAATokens(const std::string& authorization_endpoint,
                            const std::string& refresh_token, rest::HTTPClient& http,
                            UAATokens* out) {
  rest::Client client = TokenServiceClient(http);
  return UAARepository(authorization_endpoint, &client).RefreshToken(refresh_token, out);
}

}  // namespace tq::sdk::authentication
