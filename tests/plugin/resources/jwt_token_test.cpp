/*
 * Pins how a bearer token's text becomes a claims record, and how the times in that record decide
 * whether the token has run out. Tokens come from MakeJWT and are parsed straight from strings,
 * and the expiry check is given its `now`, so no service or clock takes part. A token that cannot
 * be split or whose header cannot be read is an error, while an unreadable payload or claim merely
 * leaves zero or empty values. The expiry check relies on that: a zero time counts as absent.
 */
#include "plugin/resources/jwt_token.h"

#include <gtest/gtest.h>

#include "tests/support/fake_context.h"

namespace tq::plugin::resources {
namespace {

using test::MakeJWT;

TEST(ParseJWTTokenTest, ReadsTheStandardClaimsAfterAnExactPrefix) {
  const std::string jwt = MakeJWT({{"aud", "tessaro"},
                                   {"exp", 1700000000},
                                   {"jti", "id-1"},
                                   {"iat", 1600000000},
                                   {"iss", "https://iam.example"},
                                   {"nbf", 1600000001},
                                   {"sub", "user"},
                                   {"custom", {{"nested", true}}}});
  for (const std::string& token : {jwt, "Bearer " + jwt, "bearer " + jwt}) {
    SCOPED_TRACE(token.substr(0, 10));
    StandardClaims claims;
    ASSERT_FALSE(parseJWTToken(token, &claims));
    EXPECT_EQ(claims.audience, "tessaro");
    EXPECT_EQ(claims.expires_at, 1700000000);
    EXPECT_EQ(claims.id, "id-1");
    EXPECT_EQ(claims.issued_at, 1600000000);
    EXPECT_EQ(claims.issuer, "https://iam.example");
    EXPECT_EQ(claims.not_before, 1600000001);
    EXPECT_EQ(claims.subject, "user");
  }
}

TEST(ParseJWTTokenTest, Failures) {
  const std::string jwt = MakeJWT({{"exp", 1}});
  // Keeps the first dot, so a new first segment plus `payload` is again a three-part token in
  // which just the header differs.
  const std::string payload = jwt.substr(jwt.find('.'));
  struct Case {
    std::string token;
    std::string error;
  };
  // The first four have the wrong number of dot-separated parts (1, 1, 2 and 4). The rest have
  // three parts and fail on the header.
  for (const Case& c : std::vector<Case>{
           {"", "cannot parse token"},
           {"opaque", "cannot parse token"},
           {"a.b", "cannot parse token"},
           {jwt + ".extra", "cannot parse token"},
           {"BEARER " + jwt, "token malformed"},  // other capitalisations stay in the token
           {"!!!" + payload, "token malformed"},
           {"bm90IGpzb24" + payload, "token malformed"},  // "not json"
           {"WzFd" + payload, "token malformed"},         // [1]: not an object
       }) {
    SCOPED_TRACE(c.token);
    StandardClaims claims;
    MaybeError err = parseJWTToken(c.token, &claims);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.error);
  }
}

TEST(ParseJWTTokenTest, UnreadableClaimsStayZero) {
  // Everything before the first dot is a readable header segment, which leaves the payload as the
  // one unreadable part below.
  const std::string header = MakeJWT({}).substr(0, MakeJWT({}).find('.'));
  StandardClaims claims;
  ASSERT_FALSE(parseJWTToken(header + ".!!!.sig", &claims));
  EXPECT_EQ(claims.expires_at, 0);

  // Claims of the wrong kind are skipped one by one; a fractional time counts in seconds.
  ASSERT_FALSE(parseJWTToken(
      MakeJWT({{"exp", "soon"}, {"sub", 7}, {"iat", 1600000000.75}, {"iss", "me"}}), &claims));
  EXPECT_EQ(claims.expires_at, 0);
  EXPECT_EQ(claims.subject, "");
  EXPECT_EQ(claims.issued_at, 1600000000);
  EXPECT_EQ(claims.issuer, "me");
}

StandardClaims Times(std::int64_t exp, std::int64_t iat, std::int64_t nbf) {
  StandardClaims claims;
  claims.expires_at = exp;
  claims.issued_at = iat;
  claims.not_before = nbf;
  return claims;
}

// The comparisons are strict around now = 1000: an expiry of 999 has passed but 1000 has not, and
// an issue time of 1000 is accepted while 1001 still lies ahead. One failing claim is enough.
TEST(ClaimsExpiredTest, EachPresentTimeClaimIsChecked) {
  const std::int64_t now = 1000;
  struct Case {
    StandardClaims claims;
    bool expired;
  };
  for (const Case& c : std::vector<Case>{
           {Times(0, 0, 0), false},
           {Times(999, 0, 0), true},
           {Times(1000, 0, 0), false},
           {Times(1001, 0, 0), false},
           {Times(0, 1001, 0), true},
           {Times(0, 1000, 0), false},
           {Times(0, 0, 1001), true},
           {Times(0, 0, 999), false},
           {Times(2000, 500, 500), false},
       }) {
    EXPECT_EQ(ClaimsExpired(c.claims, now), c.expired)
        << c.claims.expires_at << " " << c.claims.issued_at << " " << c.claims.not_before;
  }
}

}  // namespace
}  // namespace tq::plugin::resources
