#include "sdk/rest/proxy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace tq::sdk::rest {
namespace {

TEST(ProxyTest, NoProxyRules) {
  struct Case {
    std::string no_proxy, host, port;
    bool exempt;
  };
  for (const Case& c : std::vector<Case>{
           {"", "api.example.com", "443", false},
           {"*", "api.example.com", "443", true},
           {"example.com", "example.com", "443", true},
           {"example.com", "api.example.com", "443", true},
           {"example.com", "badexample.com", "443", false},
           {".example.com", "api.example.com", "443", true},
           {"*.example.com", "api.example.com", "443", true},
           {"other.org, Example.COM ", "API.example.com", "443", true},
           {"example.com:8443", "api.example.com", "443", false},
           {"example.com:8443", "api.example.com", "8443", true},
           {"10.0.0.0/8", "10.1.2.3", "443", true},
           {"10.0.0.0/8", "11.1.2.3", "443", false},
           {"10.0.0.0/8", "api.example.com", "443", false},
           {"192.168.1.5", "192.168.1.5", "80", true},
           {"fd00::/8", "fd12::1", "443", true},
           {"[::2]:443", "::2", "443", true},
       }) {
    EXPECT_EQ(NoProxyMatches(c.no_proxy, c.host, c.port), c.exempt)
        << "'" << c.no_proxy << "' " << c.host << ":" << c.port;
  }
}

TEST(ProxyTest, ChoosesTheVariableByScheme) {
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY",
                           "no_proxy", "REQUEST_METHOD"}) {
    ::unsetenv(name);
  }
  URL https, http, local;
  ASSERT_FALSE(ParseURL("https://api.example.com/v1", &https));
  ASSERT_FALSE(ParseURL("http://api.example.com/v1", &http));
  ASSERT_FALSE(ParseURL("https://127.0.0.1:8443/v1", &local));
  EXPECT_EQ(ProxyForURL(https), "");

  ::setenv("https_proxy", "http://lower:1", 1);
  EXPECT_EQ(ProxyForURL(https), "http://lower:1");
  ::setenv("HTTPS_PROXY", "proxy.corp:3128", 1);
  EXPECT_EQ(ProxyForURL(https), "http://proxy.corp:3128");
  EXPECT_EQ(ProxyForURL(http), "");
  EXPECT_EQ(ProxyForURL(local), "") << "loopback is never proxied";

  ::setenv("HTTP_PROXY", "http://plain:8080", 1);
  EXPECT_EQ(ProxyForURL(http), "http://plain:8080");
  ::setenv("REQUEST_METHOD", "GET", 1);
  EXPECT_EQ(ProxyForURL(http), "") << "HTTP_PROXY may come from a CGI request header";
  ::unsetenv("REQUEST_METHOD");

  ::setenv("no_proxy", "example.com", 1);
  EXPECT_EQ(ProxyForURL(https), "");
  EXPECT_EQ(ProxyForURL(http), "");
}

}  // namespace
}  // namespace tq::sdk::rest
