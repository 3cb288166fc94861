#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

// Every test program talks to loopback only, however it is started (CTest, by hand, under
// Wine or qemu), and so do the programs it starts: any other host goes to a proxy that is not
// there, so no name is ever looked up outside this machine, and the user's own proxies play
// no part. Loopback itself is always reached directly.
int main(int argc, char** argv) {
  // Removed before the upper-case ones are set: Windows names are case-insensitive.
  for (const char* name : {"https_proxy", "http_proxy", "no_proxy", "ALL_PROXY", "all_proxy"})
    tq::test::SetEnvVar(name, nullptr);
  tq::test::SetEnvVar("HTTPS_PROXY", "http://127.0.0.1:9");
  tq::test::SetEnvVar("HTTP_PROXY", "http://127.0.0.1:9");
  tq::test::SetEnvVar("NO_PROXY", "localhost");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
