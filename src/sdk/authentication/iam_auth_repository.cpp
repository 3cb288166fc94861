#include "sdk/authentication/iam_auth_repository.h"

#include <regex>

#include "sdk/authentication/token_answer.h"
#include "sdk/authentication/token_errors.h"
#include "sdk/rest/url.h"

namespace tq::sdk::authentication {
namespace {

constexpr const char* kInvalidTokenCode = "CVNIM0407E";

}  // namespace

std::string IAMTokenEndpoint(const std::string& api_endpoint) {
  if (api_endpoint.empty()) return "";
  static const std::regex kFirstLabel(R"((^https?://)?[^\.]+(\..+)+)");
  std::string text = std::regex_replace(api_endpoint, kFirstLabel, "$1iam$2");
  // An endpoint written without a scheme is a host name, not a path.
  if (text.find("://") == std::string::npos) text = "https://" + text;
  rest::URL url;
  if (rest::ParseURL(text, &url)) return "";
  // Set after parsing, so an endpoint given with http is also asked over https.
  url.scheme = "https";
  return url.String();
}

IAMAuthRepository::IAMAuthRepository(std::string api_endpoint, const rest::Client* client,
                                     OAuthClient oauth_client)
    : api_endpoint_(std::move(api_endpoint)), client_(client), oauth_client_(oauth_client) {}

MaybeError IAMAuthRepository::RefreshToken(const std::string& refresh_token, IAMTokens* out) const {
  rest::Request request(JoinEndpoint(IAMTokenEndpoint(api_endpoint_), "/oidc/token"));
  request.Method("POST")
      .Set("Authorization", BasicAuthorization(oauth_client_.id, oauth_client_.secret))
      .Field("grant_type", "refresh_token")
      .Field("refresh_token", refresh_token)
      .Field("response_type", "cloud_iam,uaa")
      .Field("uaa_client_id", "cf")
      .Field("uaa_client_secret", "");

  // These start empty and absent members leave them so, which is what the checks after the request
  // rely on.
  std::string access_token, new_refresh_token, uaa_token, uaa_refresh_token, token_type;
  auto success = rest::Record::Decoder([&](const Json& answer) {
    return ReadTextMembers(answer, {{"access_token", &access_token},
                                    {"refresh_token", &new_refresh_token},
                                    {"uaa_token", &uaa_token},
                                    {"uaa_refresh_token", &uaa_refresh_token},
                                    {"token_type", &token_type}});
  });
  std::string error_code, error_message, error_details;
  auto failure = rest::Record::Decoder([&](const Json& answer) {
    return ReadTextMembers(answer, {{"errorCode", &error_code},
                                    {"errorMessage", &error_message},
                                    {"errorDetails", &error_details}});
  });
  rest::HTTPResponse response;
  if (auto err = client_->Do(request, success, failure, &response)) return err;

  // Reached only when the request itself reported no error. A filled error_code means that the
  // failure decoder read an error answer; without one, the access token check below decides.
  if (!error_code.empty()) {
    // The details win over the message, which serves only when they are empty.
    const std::string& description = error_details.empty() ? error_message : error_details;
    if (error_code == kInvalidTokenCode) return InvalidTokenError(description);
    return ServerError(response.status_code, error_code, description);
  }
  // Storing an answer without tokens would log the user out; it counts as a failure.
  if (access_token.empty()) return MakeError("the IAM token service answered without a token");
  // The type goes in front so that the text can serve as an Authorization value; the refresh
  // tokens are stored bare.
  out->iam_access_token = token_type + " " + access_token;
  out->iam_refresh_token = new_refresh_token;
  out->uaa_access_token = token_type + " " + uaa_token;
  out->uaa_refresh_token = uaa_refresh_token;
  return std::nullopt;
}

MaybeError RefreshIAMTokens(const std::string& api_endpoint, const std::string& refresh_token,
                            rest::HTTPClient& http, IAMTokens* out) {
  rest::Client client = TokenServiceClient(http);
  return IAMAuthRepository(api_endpoint, &client).RefreshToken(refresh_token, out);
}

}  // namespace tq::sdk::authentication
