/*
 * Drives the emulator's token endpoints over HTTP, then its JWT helpers directly and its
 * repository listing. Forms go out through PostForm, and the tokens that come back are opened with
 * Claims, which reads the payload without checking the signature. Tests that need other settings
 * change options_ first and then call Restart, before their first request.
 */
#include "emulator/tokens.h"

#include <chrono>
#include <regex>

#include "tests/emulator/emulator_in_process.h"

namespace tq::emulator {
namespace {

class TokensTest : public EmulatorTest {
 protected:
  // The form goes out as given, so callers percent-encode it themselves. An empty basic leaves the
  // Authorization header out altogether, which is how the error table sends a request without
  // client credentials.
  httplib::Result PostForm(const std::string& path, const std::string& form,
                           const std::string& basic = "Basic Y3Y6Y3Y=") {
    httplib::Headers headers = {{"Accept", "application/json"}};
    if (!basic.empty()) headers.emplace("Authorization", basic);
    return Client().Post(path, headers, form, "application/x-www-form-urlencoded");
  }

  // The payload lies between the first and the last dot: in "aa.bbb.c" these are at 2 and 6, so 6
  // - 2 - 1 = 3 characters are taken from position 3. Text that is not JSON makes the parse throw,
  // which fails the test.
  static Json Claims(const std::string& jwt) {
    size_t first = jwt.find('.');
    std::string text;
    EXPECT_TRUE(DecodeBase64URL(jwt.substr(first + 1, jwt.rfind('.') - first - 1), &text));
    return Json::parse(text);
  }

  static int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
};

TEST_F(TokensTest, PasswordLoginAndRefreshGiveTheFourTokens) {
  // The response_type names both token services, which is why one login answers with two pairs of
  // tokens.
  auto login = PostForm("/oidc/token",
                        "grant_type=password&username=u%40example.com&password=p&"
                        "response_type=cloud_iam%2Cuaa&uaa_client_id=cf&uaa_client_secret=");
  ASSERT_TRUE(login);
  ASSERT_EQ(login->status, 200) << login->body;
  Json tokens = Json::parse(login->body);
  EXPECT_EQ(tokens["token_type"], "Bearer");
  for (const char* key : {"access_token", "refresh_token", "uaa_token", "uaa_refresh_token"}) {
    EXPECT_FALSE(tokens[key].get<std::string>().empty()) << key;
  }
  Json claims = Claims(tokens["access_token"]);
  EXPECT_EQ(claims["iam_id"], kIAMID);
  EXPECT_EQ(claims["account"]["bss"], kAccountID);
  EXPECT_EQ(claims["account"]["ims"], kIMSAccountID);
  // The exp claim is in whole seconds since the epoch; the tolerance of 5 covers the time between
  // issuing the token and reading the clock here.
  EXPECT_NEAR(claims["exp"].get<double>(), Now() + 3600, 5);
  EXPECT_EQ(Claims(tokens["uaa_token"])["user_name"], kUserEmail);

  auto refreshed = PostForm("/oidc/token", "grant_type=refresh_token&refresh_token=" +
                                               tokens["refresh_token"].get<std::string>() +
                                               "&response_type=cloud_iam,uaa&uaa_client_id=cf"
                                               "&uaa_client_secret=");
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200) << refreshed->body;
  std::string access = Json::parse(refreshed->body)["access_token"];
  // Using the refreshed token on a cluster request shows that the service accepts it, not merely
  // that a token came back.
  auto listing = Client().Get("/v1/clusters",
                              {{"Authorization", "Bearer " + access}, {"X-Region", "us-south"}});
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->status, 200);

  // A UAA refresh token is no IAM refresh token, and the other way round.
  auto crossed = PostForm("/oidc/token", "grant_type=refresh_token&refresh_token=" +
                                             tokens["uaa_refresh_token"].get<std::string>());
  EXPECT_EQ(crossed->status, 400);
  // The same token that was refused above works here, so the 400 came from its kind and not from a
  // token that had gone bad.
  auto uaa = PostForm("/oauth/token",
                      "grant_type=refresh_token&refresh_token=" +
                          tokens["uaa_refresh_token"].get<std::string>() + "&scope=",
                      "Basic Y2Y6");
  ASSERT_TRUE(uaa);
  ASSERT_EQ(uaa->status, 200) << uaa->body;
  Json uaa_tokens = Json::parse(uaa->body);
  EXPECT_EQ(uaa_tokens["token_type"], "bearer");
  EXPECT_FALSE(uaa_tokens["refresh_token"].get<std::string>().empty());
}

TEST_F(TokensTest, TokenServiceErrors) {
  // The two endpoints report errors under different keys, so each row names in member the JSON key
  // that must hold its code.
  struct Case {
    const char* path;
    std::string form;
    std::string basic;
    int status;
    const char* member;
    const char* code;
  } cases[] = {
      {"/oidc/token", "grant_type=refresh_token&refresh_token=unknown", "Basic Y3Y6Y3Y=", 400,
       "errorCode", "CVNIM0407E"},
      {"/oidc/token", "grant_type=refresh_token", "Basic Y3Y6Y3Y=", 400, "errorCode", "CVNIM0407E"},
      {"/oidc/token", "grant_type=password&username=u", "Basic Y3Y6Y3Y=", 400, "errorCode",
       "CVNIM0402E"},
      {"/oidc/token", "grant_type=magic", "Basic Y3Y6Y3Y=", 400, "errorCode", "CVNIM0400E"},
      {"/oidc/token", "grant_type=password&username=u&password=p", "", 400, "errorCode",
       "CVNIM0101E"},
      {"/oauth/token", "grant_type=refresh_token&refresh_token=unknown", "Basic Y2Y6", 401, "error",
       "invalid-token"},
      {"/oauth/token", "grant_type=password&username=u&password=p", "", 401, "error",
       "unauthorized"},
  };
  for (const Case& c : cases) {
    auto res = PostForm(c.path, c.form, c.basic);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.path << " " << c.form;
    EXPECT_EQ(Json::parse(res->body)[c.member], c.code) << c.path << " " << c.form;
  }
  Json invalid =
      Json::parse(PostForm("/oidc/token", "grant_type=refresh_token&refresh_token=x")->body);
  EXPECT_FALSE(invalid["errorMessage"].get<std::string>().empty());
  EXPECT_EQ(Client().Get("/oidc/token")->status, 405);
}

TEST_F(TokensTest, TokenLifetimeIsConfigurable) {
  options_.token_lifetime_seconds = 2;
  // The new lifetime is set before the restart, so the login below is answered by an emulator
  // started with it.
  Restart();
  Json tokens =
      Json::parse(PostForm("/oidc/token", "grant_type=password&username=u&password=p")->body);
  EXPECT_NEAR(Claims(tokens["access_token"])["exp"].get<double>(), Now() + 2, 2);
  // This is a duration and not a point in time, so it can be compared exactly, unlike exp.
  EXPECT_EQ(tokens["expires_in"], 2);
}

TEST_F(TokensTest, JWTsAreCheckedAgainstTheirSignature) {
  Json claims = {{"a", 1}};
  std::string token = MakeJWT(claims, "key");
  Json out;
  EXPECT_TRUE(VerifyJWT(token, "key", &out));
  EXPECT_EQ(out, claims);
  EXPECT_FALSE(VerifyJWT(token, "other", &out));
  EXPECT_FALSE(VerifyJWT("abc", "key", &out));
  // Header and signature stay those of the real token, each with its dot, and only the payload is
  // exchanged. The refusal therefore shows that the signature covers the claims.
  std::string forged = token.substr(0, token.find('.') + 1) + Base64URL(R"({"a":2})") +
                       token.substr(token.rfind('.'));
  EXPECT_FALSE(VerifyJWT(forged, "key", &out));
}

TEST_F(TokensTest, RepositoryListsVersionsOldestFirst) {
  options_.latest_version = "0.2.0";
  Restart();
  auto res = Client().Get("/cv/list/tessaro");
  ASSERT_TRUE(res);
  Json list = Json::parse(res->body);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["version"], "0.2.0");
  EXPECT_TRUE(std::regex_match(list[2]["updated"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  // Timestamps of the fixed-width UTC form matched above sort as text in the order of time, so
  // comparing the strings is enough.
  EXPECT_LT(list[0]["updated"].get<std::string>(), list[2]["updated"].get<std::string>());
}

}  // namespace
}  // namespace tq::emulator
