/*
 * Checks that URLs are split and written back without change, that malformed ones are rejected,
 * and that query strings are escaped and parsed.
 */
#include "sdk/rest/url.h"

#include <gtest/gtest.h>

namespace tq::sdk::rest {
namespace {

TEST(URLTest, ParsesAndWritesBack) {
  for (const std::string raw : {"https://user:pw@api.example.com:8443/v1/x?a=1#f",
                                "http://[::1]:80/", "http://h", "/just/a/path?q", "mailto:x@y"}) {
    URL url;
    ASSERT_FALSE(ParseURL(raw, &url)) << raw;
    EXPECT_EQ(url.String(), raw);
  }
  URL url;
  ASSERT_FALSE(ParseURL("HTTPS://api.example.com:8443/v1/x?a=1", &url));
  // The scheme is lower-cased while parsing, so "HTTPS" compares equal to "https".
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.Hostname(), "api.example.com");
  EXPECT_EQ(url.Port(), "8443");
  EXPECT_EQ(url.RequestURI(), "/v1/x?a=1");
  ASSERT_FALSE(ParseURL("http://[::1]:9/", &url));
  // The brackets only separate an IPv6 address from the port and are not part of the host name.
  EXPECT_EQ(url.Hostname(), "::1");
  EXPECT_EQ(url.Port(), "9");
}

TEST(URLTest, RejectsMalformedURLs) {
  URL url;
  // In turn: a control character in the path, an empty scheme, a control character after the
  // scheme, an unclosed bracket and a scheme that starts with a digit.
  for (const std::string& raw :
       std::vector<std::string>{"http://h/\n", ":no-scheme", "a:b\x01", "http://[::1/", "1a:b"}) {
    EXPECT_TRUE(ParseURL(raw, &url)) << raw;
  }
}

TEST(URLTest, QueryEscapingRoundTrips) {
  EXPECT_EQ(QueryEscape("a b&c=d/é~._-"), "a+b%26c%3Dd%2F%C3%A9~._-");
  std::string out;
  ASSERT_TRUE(QueryUnescape("a+b%26c%3dd", &out));
  EXPECT_EQ(out, "a b&c=d");
  EXPECT_FALSE(QueryUnescape("bad%2", &out));
  EXPECT_FALSE(QueryUnescape("bad%zz", &out));
  // Pairs with a bad escape or a semicolon are dropped and the empty one is skipped, without
  // failing the rest. A bare "flag" gets an empty value. Encoding sorts by key but keeps the order
  // of equal keys, so b=1 stays before b=3.
  Values values = ParseQuery("b=1&a=2&&bad=%zz&semi=a;b&b=3&flag");
  EXPECT_EQ(EncodeValues(values), "a=2&b=1&b=3&flag=");
}

}  // namespace
}  // namespace tq::sdk::rest
