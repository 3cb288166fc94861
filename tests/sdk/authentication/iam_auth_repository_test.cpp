#include "sdk/authentication/iam_auth_repository.h"

#include <gtest/gtest.h>

#include "sdk/authentication/token_answer.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::sdk::authentication {
namespace {

TEST(IAMTokenEndpointTest, ReplacesTheFirstLabelAndForcesHTTPS) {
  struct Case {
    std::string api, want;
  };
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"https://api.ng.corvel.example", "https://iam.ng.corvel.example"},
           {"http://api.eu-de.corvel.example", "https://iam.eu-de.corvel.example"},
           {"api.corvel.example", "https://iam.corvel.example"},
           {"api.corvel.example:8443", "https://iam.corvel.example:8443"},
           {"https://api.corvel.example/v1", "https://iam.corvel.example/v1"},
           {"https://api.localhost:9000", "https://iam.localhost:9000"},
       }) {
    EXPECT_EQ(IAMTokenEndpoint(c.api), c.want) << c.api;
  }
  EXPECT_EQ(IAMTokenEndpoint("https://api.example.com/\x01"), "");
}

// The identifier and the secret are joined by a colon before the Base64 step. The colon stays when
// the secret is empty: "cf" is encoded as "cf:".
TEST(BasicAuthorizationTest, EncodesIdentifierAndSecret) {
  EXPECT_EQ(BasicAuthorization("cf", ""), "Basic Y2Y6");
  EXPECT_EQ(BasicAuthorization("cv", "cv"), "Basic Y3Y6Y3Y=");
  EXPECT_EQ(BasicAuthorization("client", "s3cr3t!"), "Basic Y2xpZW50OnMzY3IzdCE=");
}

TEST(OAuthClientTest, DefaultsCanBeOverriddenByTheEnvironment) {
  {
    // One variable is unset and the other is set but empty; both lead to the default. The braces
    // end these overrides before the next pair is set.
    test::ScopedEnv id("CORVEL_IAM_CLIENT_ID", nullptr);
    test::ScopedEnv secret("CORVEL_IAM_CLIENT_SECRET", "");
    OAuthClient client = IAMOAuthClient();
    EXPECT_EQ(client.id, "cv");
    EXPECT_EQ(client.secret, "cv");
  }
  test::ScopedEnv id("CORVEL_IAM_CLIENT_ID", "other");
  test::ScopedEnv secret("CORVEL_IAM_CLIENT_SECRET", "hidden");
  OAuthClient client = IAMOAuthClient();
  EXPECT_EQ(client.id, "other");
  EXPECT_EQ(client.secret, "hidden");
}

class IAMRefreshTest : public ::testing::Test {
 protected:
  static constexpr const char* kAPI = "http://api.eu-de.corvel.example";

  MaybeError Refresh(IAMTokens* out) {
    rest::Client client = TokenServiceClient(http_);
    return IAMAuthRepository(kAPI, &client, {"id", "secret"}).RefreshToken("old-refresh", out);
  }

  test::FakeHTTP http_;
};

TEST_F(IAMRefreshTest, SendsTheRefreshFormAndReturnsTheTokens) {
  http_.On("POST", "/oidc/token", 200,
           R"({"access_token":"A","refresh_token":"R","uaa_token":"U",)"
           R"("uaa_refresh_token":"UR","token_type":"Bearer","expires_in":3600})");
  IAMTokens tokens;
  ASSERT_FALSE(Refresh(&tokens));
  EXPECT_EQ(tokens.iam_access_token, "Bearer A");
  EXPECT_EQ(tokens.iam_refresh_token, "R");
  EXPECT_EQ(tokens.uaa_access_token, "Bearer U");
  EXPECT_EQ(tokens.uaa_refresh_token, "UR");

  const rest::HTTPRequest& sent = http_.requests.at(0);
  EXPECT_EQ(sent.url, "https://iam.eu-de.corvel.example/oidc/token");
  EXPECT_EQ(sent.header.Get("Authorization"), "Basic aWQ6c2VjcmV0");
  EXPECT_EQ(sent.header.Get("Accept"), "application/json");
  EXPECT_EQ(sent.header.Get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.body,
            "grant_type=refresh_token&refresh_token=old-refresh&response_type=cloud_iam%2Cuaa&"
            "uaa_client_id=cf&uaa_client_secret=");
  // The token service keeps the transport's own limits, not the service's resource time-out.
  ASSERT_TRUE(sent.limits);
  EXPECT_EQ(sent.limits->response_header_timeout.count(), 0);
  EXPECT_EQ(sent.limits->low_speed_time, rest::DefaultTransportOptions().low_speed_time);
}

TEST_F(IAMRefreshTest, ErrorAnswers) {
  struct Case {
    int status;
    std::string body;
    ErrorKind kind;
    std::string message;
  };
  for (
      const Case& c : std::vector<Case>{
          {400,
           R"({"errorCode":"CVNIM0407E","errorMessage":"Provided refresh token is expired","errorDetails":""})",
           ErrorKind::kInvalidToken, "Invalid token: Provided refresh token is expired"},
          {500, R"({"errorCode":"CVNIM0001E","errorMessage":"m","errorDetails":"details"})",
           ErrorKind::kServer,
           "Remote server error. Status code: 500, error code: CVNIM0001E, message: details"},
          {502, "<html>Bad Gateway</html>", ErrorKind::kHTTPStatus,
           "Error response from server. Status code: 502; message: <html>Bad Gateway</html>"},
          {200, "", ErrorKind::kEmptyBody, "empty response body"},
          {200, "{}", ErrorKind::kGeneric, "the IAM token service answered without a token"},
      }) {
    http_.On("POST", "/oidc/token", c.status, c.body);
    IAMTokens tokens;
    tokens.iam_access_token = "unchanged";
    auto err = Refresh(&tokens);
    ASSERT_TRUE(err) << c.body;
    EXPECT_EQ(err->kind, c.kind) << c.body;
    EXPECT_EQ(err->message, c.message);
    EXPECT_EQ(tokens.iam_access_token, "unchanged");
  }
}

TEST_F(IAMRefreshTest, RefreshWithTheHostsClientAndATransportFault) {
  http_.On("POST", "/oidc/token", 200,
           R"({"access_token":"A","refresh_token":"R","uaa_token":"U",)"
           R"("uaa_refresh_token":"UR","token_type":"bearer"})");
  IAMTokens tokens;
  ASSERT_FALSE(RefreshIAMTokens(kAPI, "old-refresh", http_, &tokens));
  EXPECT_EQ(tokens.iam_access_token, "bearer A");
  EXPECT_EQ(http_.requests.at(0).header.Get("Authorization"), "Basic Y3Y6Y3Y=");

  // A transport error comes back whole, fault included.
  http_.Fail("POST", "/oidc/token", TransportFault::kConnect);
  auto err = RefreshIAMTokens(kAPI, "old-refresh", http_, &tokens);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kConnect);
  EXPECT_EQ(err->url, "https://iam.eu-de.corvel.example/oidc/token");
}

}  // namespace
}  // namespace tq::sdk::authentication
