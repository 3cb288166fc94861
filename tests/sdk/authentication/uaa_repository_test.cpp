#include "sdk/authentication/uaa_repository.h"

#include <gtest/gtest.h>

#include "tests/support/fake_http.h"

namespace tq::sdk::authentication {
namespace {

class UAARefreshTest : public ::testing::Test {
 protected:
  MaybeError Refresh(UAATokens* out) {
    // A trailing "/" on the endpoint does not double the one of the path.
    return RefreshUAATokens("https://login.corvel.example/", "old-refresh", http_, out);
  }

  test::FakeHTTP http_;
};

TEST_F(UAARefreshTest, SendsTheRefreshFormAndReturnsTheTokens) {
  http_.On("POST", "/oauth/token", 200,
           R"({"access_token":"A","token_type":"bearer","refresh_token":"R"})");
  UAATokens tokens;
  ASSERT_FALSE(Refresh(&tokens));
  EXPECT_EQ(tokens.access_token, "bearer A");
  EXPECT_EQ(tokens.refresh_token, "R");
  const rest::HTTPRequest& sent = http_.requests.at(0);
  EXPECT_EQ(sent.url, "https://login.corvel.example/oauth/token");
  EXPECT_EQ(sent.header.Get("Authorization"), "Basic Y2Y6");
  EXPECT_EQ(sent.body, "grant_type=refresh_token&refresh_token=old-refresh&scope=");
}

TEST_F(UAARefreshTest, ErrorAnswers) {
  struct Case {
    int status;
    std::string body;
    ErrorKind kind;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {401, R"({"error":"invalid-token","error_description":"expired"})",
            ErrorKind::kInvalidToken, "Invalid token: expired"},
           {400, R"({"error":"invalid_grant","error_description":"bad grant"})", ErrorKind::kServer,
            "Remote server error. Status code: 400, error code: invalid_grant, message: bad grant"},
           {401, R"({"error":"","error_description":"no code"})", ErrorKind::kGeneric,
            "the UAA token service answered without a token"},
           {503, "down", ErrorKind::kHTTPStatus,
            "Error response from server. Status code: 503; message: down"},
       }) {
    http_.On("POST", "/oauth/token", c.status, c.body);
    UAATokens tokens;
    auto err = Refresh(&tokens);
    ASSERT_TRUE(err) << c.body;
    EXPECT_EQ(err->kind, c.kind) << c.body;
    EXPECT_EQ(err->message, c.message);
    EXPECT_EQ(tokens.access_token, "");
  }
}

}  // namespace
}  // namespace tq::sdk::authentication
