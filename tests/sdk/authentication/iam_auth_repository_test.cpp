/*
 * Checks how an API endpoint and a refresh token lead to new IAM tokens: deriving the token
 * service's address, encoding the client's credentials, sending the form and reading the answer.
 * The small helpers are tested alone first. The fixture then runs the repository over HTTPS
 * against a loopback server, which keeps the last request and gives the answer a test chose with
 * Answer.
 */
#include "sdk/authentication/iam_auth_repository.h"

#include <gtest/gtest.h>

#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_ca.h"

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

/// A loopback IAM token service: the API endpoint "https://api.localhost:<port>" leads to
/// "https://iam.localhost:<port>", which libcurl resolves to the loopback address, served
/// with the test authority's certificate.
class IAMRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler stores the request without a lock, so a test should make one call at a time and
    // read request_ after that call has returned.
    server_.server().Post("/oidc/token",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            request_ = req;
                            res.status = status_;
                            res.set_content(answer_, content_type_);
                          });
    server_.Start();
    // The client holds a plain pointer to http_, which is declared before client_ and so is
    // destroyed after it.
    client_.http_client = &http_;
  }

  std::string APIEndpoint() const {
    return "https://api.localhost:" + std::to_string(server_.port());
  }

  // Uses fixed credentials, so the expected Authorization header does not depend on the
  // environment.
  MaybeError Refresh(IAMTokens* out) {
    return IAMAuthRepository(APIEndpoint(), &client_, {"id", "secret"})
        .RefreshToken("old-refresh", out);
  }

  void Answer(int status, std::string body, std::string type = "application/json") {
    status_ = status;
    answer_ = std::move(body);
    content_type_ = std::move(type);
  }

  // Set up before the server and the clients, so that libcurl can verify the test certificate. The
  // derived address is https in every case, which is why the server needs one.
  test::ScopedEnv ca_{"SSL_CERT_FILE", test::SharedTestCertificates().ca_cert.c_str()};
  test::HTTPServer server_{true};
  rest::HTTPClient http_;
  rest::Client client_;
  httplib::Request request_;
  int status_ = 200;
  std::string answer_;
  std::string content_type_ = "application/json";
};

TEST_F(IAMRefreshTest, SendsTheRefreshFormAndReturnsTheTokens) {
  Answer(200, R"({"access_token":"A","refresh_token":"R","uaa_token":"U",)"
              R"("uaa_refresh_token":"UR","token_type":"Bearer","expires_in":3600})");
  IAMTokens tokens;
  ASSERT_FALSE(Refresh(&tokens));
  // Access tokens come back with the answer's token type in front, refresh tokens as they were
  // received.
  EXPECT_EQ(tokens.iam_access_token, "Bearer A");
  EXPECT_EQ(tokens.iam_refresh_token, "R");
  EXPECT_EQ(tokens.uaa_access_token, "Bearer U");
  EXPECT_EQ(tokens.uaa_refresh_token, "UR");

  EXPECT_EQ(request_.get_header_value("Host"), "iam.localhost:" + std::to_string(server_.port()));
  EXPECT_EQ(request_.get_header_value("Authorization"), "Basic aWQ6c2VjcmV0");
  EXPECT_EQ(request_.get_header_value("Accept"), "application/json");
  EXPECT_EQ(request_.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
  // The comma in the response type is sent as %2C, because the body is form-encoded.
  EXPECT_EQ(request_.body,
            "grant_type=refresh_token&refresh_token=old-refresh&response_type=cloud_iam%2Cuaa&"
            "uaa_client_id=cf&uaa_client_secret=");
}

// The kind depends on the body as well as the status. A JSON error with the expired-token code is
// an invalid token, other JSON errors are server errors, and a page that is not JSON is reported
// by status and text. In the 500 case the details win over the message "m". A 200 without a token
// is still a failure.
TEST_F(IAMRefreshTest, ErrorAnswers) {
  struct Case {
    int status;
    std::string body, type;
    ErrorKind kind;
    std::string message;
  };
  for (
      const Case& c : std::vector<Case>{
          {400,
           R"({"errorCode":"CVNIM0407E","errorMessage":"Provided refresh token is expired","errorDetails":""})",
           "application/json", ErrorKind::kInvalidToken,
           "Invalid token: Provided refresh token is expired"},
          {500, R"({"errorCode":"CVNIM0001E","errorMessage":"m","errorDetails":"details"})",
           "application/json", ErrorKind::kServer,
           "Remote server error. Status code: 500, error code: CVNIM0001E, message: details"},
          {502, "<html>Bad Gateway</html>", "text/html", ErrorKind::kHTTPStatus,
           "Error response from server. Status code: 502; message: <html>Bad Gateway</html>"},
          {200, "", "application/json", ErrorKind::kEmptyBody, "empty response body"},
          {200, "{}", "application/json", ErrorKind::kGeneric,
           "the IAM token service answered without a token"},
      }) {
    Answer(c.status, c.body, c.type);
    IAMTokens tokens;
    // This marker shows that a failed refresh leaves the caller's tokens alone.
    tokens.iam_access_token = "unchanged";
    auto err = Refresh(&tokens);
    ASSERT_TRUE(err) << c.body;
    EXPECT_EQ(err->kind, c.kind) << c.body;
    EXPECT_EQ(err->message, c.message);
    EXPECT_EQ(tokens.iam_access_token, "unchanged");
  }
}

TEST_F(IAMRefreshTest, RefreshOverTheDefaultClient) {
  Answer(200, R"({"access_token":"A","refresh_token":"R","uaa_token":"U",)"
              R"("uaa_refresh_token":"UR","token_type":"bearer"})");
  IAMTokens tokens;
  // No client or credentials are passed, so the defaults apply: the header checked below is the
  // encoding of "cv" and "cv". The token type keeps the spelling of the answer, here in lower
  // case.
  ASSERT_FALSE(RefreshIAMTokens(APIEndpoint(), "old-refresh", &tokens));
  EXPECT_EQ(tokens.iam_access_token, "bearer A");
  EXPECT_EQ(request_.get_header_value("Authorization"), "Basic Y3Y6Y3Y=");
}

TEST(IAMRefreshFailureTest, AnUnreachableServiceIsATransportError) {
  rest::HTTPClient http;
  rest::Client client;
  client.http_client = &http;
  IAMTokens tokens;
  std::string api = "https://api.localhost:" + std::to_string(test::RefusedPort());
  auto err = IAMAuthRepository(api, &client).RefreshToken("r", &tokens);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  // The error names the full address that was tried, path included, not the API endpoint the
  // caller gave.
  EXPECT_EQ(err->url, IAMTokenEndpoint(api) + "/oidc/token");
}

}  // namespace
}  // namespace tq::sdk::authentication
