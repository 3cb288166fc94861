/*
 * Runs the refresh call of UAARepository against a local HTTP server and checks both the form it
 * sends and how it reads the answers. The fixture's handler records the request and replies with
 * the status and body that the test stored beforehand, so these must be set before Refresh is
 * called. One test looks at a good answer, the other walks a table of failures.
 */
#include "sdk/authentication/uaa_repository.h"

#include <gtest/gtest.h>

#include "tests/support/http_server.h"

namespace tq::sdk::authentication {
namespace {

class UAARefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Post("/oauth/token",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            // Status and body are read when a request arrives, not when the
                            // handler is registered, so one server can give a new answer to each
                            // table entry.
                            request_ = req;
                            res.status = status_;
                            res.set_content(answer_, "application/json");
                          });
    server_.Start();
    client_.http_client = &http_;
  }

  MaybeError Refresh(UAATokens* out) {
    // A trailing "/" on the endpoint does not double the one of the path.
    return UAARepository(server_.URL() + "/", &client_).RefreshToken("old-refresh", out);
  }

  test::HTTPServer server_;
  rest::HTTPClient http_;
  rest::Client client_;
  httplib::Request request_;
  int status_ = 200;
  std::string answer_;
};

TEST_F(UAARefreshTest, SendsTheRefreshFormAndReturnsTheTokens) {
  answer_ = R"({"access_token":"A","token_type":"bearer","refresh_token":"R"})";
  UAATokens tokens;
  ASSERT_FALSE(Refresh(&tokens));
  // The type is joined in front of the token: "bearer" and "A" become "bearer A".
  EXPECT_EQ(tokens.access_token, "bearer A");
  EXPECT_EQ(tokens.refresh_token, "R");
  EXPECT_EQ(request_.path, "/oauth/token");
  EXPECT_EQ(request_.get_header_value("Authorization"), "Basic Y2Y6");
  EXPECT_EQ(request_.body, "grant_type=refresh_token&refresh_token=old-refresh&scope=");
}

TEST_F(UAARefreshTest, ErrorAnswers) {
  struct Case {
    int status;
    std::string body;
    ErrorKind kind;
    std::string message;
  };
  // The status alone does not choose the kind: 401 with the code invalid-token gives
  // kInvalidToken, but 401 with an empty code gives kGeneric.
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
    status_ = c.status;
    answer_ = c.body;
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
