/*
 * Checks how a proxy is chosen from the environment: which hosts NO_PROXY exempts, and which
 * variable serves which URL scheme. The second test changes the process environment step by step,
 * so each check depends on the variables set before it.
 */
#include "sdk/rest/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/scoped_env.h"

namespace tq::sdk::rest {
namespace {

// True where variable names are not case-sensitive (Windows): "HTTP_PROXY" and "http_proxy"
// are then one variable.
bool EnvironmentFoldsCase() {
  // Sets the lower-case name and looks up the upper-case one, then removes the probe again.
  test::SetEnvVar("tq_case_probe", "1");
  bool folds = std::getenv("TQ_CASE_PROBE") != nullptr;
  test::SetEnvVar("tq_case_probe", nullptr);
  return folds;
}

TEST(ProxyTest, NoProxyRules) {
  struct Case {
    std::string no_proxy, host, port;
    bool exempt;
  };
  // A plain domain also covers its subdomains, but only at a dot, so badexample.com is not exempt.
  // Case and surrounding spaces are ignored, and an entry with a port matches that port only.
  // Address ranges apply to literal addresses; a host name does not match them.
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
  // Clears whatever the machine running the test has set, since any of these would change the
  // results.
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY",
                           "no_proxy", "REQUEST_METHOD"}) {
    test::SetEnvVar(name, nullptr);
  }
  URL https, http, local;
  ASSERT_FALSE(ParseURL("https://api.example.com/v1", &https));
  ASSERT_FALSE(ParseURL("http://api.example.com/v1", &http));
  ASSERT_FALSE(ParseURL("https://127.0.0.1:8443/v1", &local));
  EXPECT_EQ(ProxyForURL(https), "");

  test::SetEnvVar("https_proxy", "http://lower:1");
  EXPECT_EQ(ProxyForURL(https), "http://lower:1");
  test::SetEnvVar("HTTPS_PROXY", "proxy.corp:3128");
  EXPECT_EQ(ProxyForURL(https), "http://proxy.corp:3128");
  // HTTPS_PROXY has no effect on an http URL.
  EXPECT_EQ(ProxyForURL(http), "");
  EXPECT_EQ(ProxyForURL(local), "") << "loopback is never proxied";

  test::SetEnvVar("HTTP_PROXY", "http://plain:8080");
  EXPECT_EQ(ProxyForURL(http), "http://plain:8080");
  test::SetEnvVar("REQUEST_METHOD", "GET");
  // Where names fold case, a CGI header's HTTP_PROXY cannot be told from http_proxy.
  EXPECT_EQ(ProxyForURL(http), EnvironmentFoldsCase() ? "http://plain:8080" : "")
      << "HTTP_PROXY may come from a CGI request header";
  test::SetEnvVar("REQUEST_METHOD", nullptr);

  // Exempts both URLs although their proxy variables are still set.
  test::SetEnvVar("no_proxy", "example.com");
  EXPECT_EQ(ProxyForURL(https), "");
  EXPECT_EQ(ProxyForURL(http), "");
}

}  // namespace
}  // namespace tq::sdk::rest
