/*
 * Checks three parts of an HTTP exchange without a network: resolving redirect targets, reading
 * header lines one at a time, and watching for slow transfers. Lines and clock times are passed in
 * by hand, so no test has to wait.
 */
#include "sdk/rest/exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::sdk::rest {
namespace {

TEST(ExchangeTest, ResolvesRedirectTargetsAgainstTheRequestURL) {
  URL base;
  ASSERT_FALSE(ParseURL("https://api.example.com:8443/v1/clusters/c1?x=1", &base));
  struct Case {
    std::string location, want;
  };
  // From the top, each form keeps more of the base: nothing, the scheme, the host with its port,
  // the path, and last the path up to its final segment, so c2/workers replaces c1.
  const Case cases[] = {
      {"https://other.example.com/a", "https://other.example.com/a"},
      {"//cdn.example.com/a", "https://cdn.example.com/a"},
      {"/v2/clusters", "https://api.example.com:8443/v2/clusters"},
      {"?page=2", "https://api.example.com:8443/v1/clusters/c1?page=2"},
      {"c2/workers", "https://api.example.com:8443/v1/clusters/c2/workers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(ResolveRedirect(base, c.location), c.want);
  }
}

TEST(ExchangeTest, HeaderLinesKeepOnlyTheFinalAnswer) {
  HTTPResponse response;
  Transfer transfer;
  transfer.response = &response;
  // The blank line after the 100 ends an interim answer, and the status line that follows starts
  // afresh.
  for (const char* line : {"HTTP/1.1 100 Continue", "", "HTTP/2 201", "Location:  /v1/x ",
                           "X-Multi: a", "X-Multi: b", "no colon here"}) {
    ReadHeaderLine(&transfer, line);
  }
  EXPECT_FALSE(transfer.headers_done);
  ReadHeaderLine(&transfer, "\r\n");
  EXPECT_TRUE(transfer.headers_done);
  EXPECT_FALSE(transfer.awaiting_headers);
  EXPECT_EQ(response.proto, "HTTP/2.0");
  // The status line has no reason phrase, so the standard one for 201 is filled in.
  EXPECT_EQ(response.status, "201 Created");
  EXPECT_EQ(response.header.Get("Location"), "/v1/x");
  EXPECT_EQ(response.header.Values("X-Multi"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(response.header.Has("Continue"));
}

TEST(ExchangeTest, LowSpeedWatchEndsOnlyAPeriodBelowTheLimit) {
  TransportOptions options;
  options.low_speed_bytes = 100;
  options.low_speed_time = std::chrono::milliseconds(2500);  // counted in whole seconds: 2
  const TransferClock::time_point t0{};
  auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
  struct Step {
    int ms;
    size_t bytes;
    bool ok;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A limit of 100 bytes a second over 2 seconds asks for 200 bytes. The first case has 150 + 60 =
  // 210 at 2000 ms and passes; the third gets only 50 + 100 = 150 in its second period and fails.
  const Case cases[] = {
      {"fast enough in each period", {{500, 150, true}, {2000, 60, true}, {3900, 200, true}}},
      {"slow within the first period", {{1000, 10, true}, {2000, 10, false}}},
      {"a slow second period", {{2000, 250, true}, {3000, 50, true}, {4100, 100, false}}},
      {"silence then one byte", {{5000, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LowSpeedWatch watch(options, t0);
    EXPECT_TRUE(watch.Enabled());
    for (const Step& step : c.steps) EXPECT_EQ(watch.Received(step.bytes, at(step.ms)), step.ok);
  }
  // Less than one whole second counts as 0, which turns the watch off.
  options.low_speed_time = std::chrono::milliseconds(999);
  LowSpeedWatch off(options, t0);
  EXPECT_FALSE(off.Enabled());
  EXPECT_TRUE(off.Received(0, at(60000)));
}

}  // namespace
}  // namespace tq::sdk::rest
