#include "sdk/rest/retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/captured_trace.h"
#include "tests/support/fake_http.h"

namespace tq::sdk::rest {
namespace {

using namespace std::chrono_literals;
using WallClock = std::chrono::system_clock;

constexpr char kURL[] = "https://tq.test/v1/clusters?showResources=true";
constexpr char kPath[] = "/v1/clusters?showResources=true";

HTTPRequest Request(const std::string& method) {
  HTTPRequest request;
  request.method = method;
  request.url = kURL;
  return request;
}

// The retrying client over a fake transport, on a clock that only the waits move.
class RetryTest : public ::testing::Test {
 protected:
  RetryTest() : client_(http_) {
    client_.now = [this] { return clock_; };
    client_.sleep = [this](std::chrono::milliseconds d) {
      waits_.push_back(d);
      clock_ += d;
    };
    client_.random = [this] { return random_; };
  }

  MaybeError Send(const std::string& method = "GET") {
    response_ = HTTPResponse();
    return client_.Send(Request(method), &response_);
  }

  test::FakeHTTP http_;
  RetryingHTTPClient client_;
  WallClock::time_point clock_ = WallClock::time_point(std::chrono::hours(24 * 365 * 50));
  std::vector<std::chrono::milliseconds> waits_;
  double random_ = 0.5;
  HTTPResponse response_;
};

TEST_F(RetryTest, WhatIsTriedAgain) {
  struct Case {
    std::string method;
    int status;  // 0: the fault below
    TransportFault fault;
    bool retried;
  };
  for (const Case& c : std::vector<Case>{
           {"GET", 503, {}, true},
           {"GET", 502, {}, true},
           {"GET", 504, {}, true},
           {"GET", 429, {}, true},
           {"HEAD", 503, {}, true},
           {"GET", 500, {}, false},
           {"GET", 501, {}, false},
           {"GET", 404, {}, false},
           {"POST", 503, {}, false},
           {"PUT", 502, {}, false},
           {"DELETE", 429, {}, false},
           {"GET", 0, TransportFault::kConnect, true},
           {"POST", 0, TransportFault::kConnect, true},
           {"DELETE", 0, TransportFault::kConnect, true},
           {"GET", 0, TransportFault::kNoAnswer, true},
           {"HEAD", 0, TransportFault::kNoAnswer, true},
           {"POST", 0, TransportFault::kNoAnswer, false},
           {"PATCH", 0, TransportFault::kNoAnswer, false},
           {"GET", 0, TransportFault::kTimeout, false},
           {"GET", 0, TransportFault::kCertificate, false},
           {"GET", 0, TransportFault::kRedirect, false},
           {"GET", 0, TransportFault::kOther, false},
       }) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status) + " fault " +
                 std::to_string(static_cast<int>(c.fault)));
    test::FakeHTTP http;
    RetryingHTTPClient client(http);
    client.sleep = [](std::chrono::milliseconds) {};
    if (c.status != 0) {
      http.On(c.method, kPath, c.status, "down");
    } else {
      http.Fail(c.method, kPath, c.fault);
    }
    if (c.retried) http.On(c.method, kPath, 200, "{}");
    HTTPResponse response;
    MaybeError err = client.Send(Request(c.method), &response);
    EXPECT_EQ(http.requests.size(), c.retried ? 2u : 1u);
    if (c.retried) {
      EXPECT_FALSE(err);
      EXPECT_EQ(response.status_code, 200);
    } else if (c.status != 0) {
      EXPECT_FALSE(err);
      EXPECT_EQ(response.status_code, c.status);  // the answer itself, as without retries
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->fault, c.fault);  // the fault reaches the caller whole
    }
  }
}

TEST_F(RetryTest, AnswerThatBeganArrivingIsNotTriedAgain) {
  // A body cut off after the headers: the response has a status, the error is not a
  // transport error.
  class CutOff : public HTTPClient {
   public:
    MaybeError Send(const HTTPRequest&, HTTPResponse* response) override {
      ++sent;
      response->status_code = 200;
      response->status = "200 OK";
      Error e = MakeError("transfer closed with outstanding read data remaining");
      e.fault = TransportFault::kNoAnswer;
      return e;
    }
    int sent = 0;
  } cut_off;
  RetryingHTTPClient client(cut_off);
  client.sleep = [](std::chrono::milliseconds) { ADD_FAILURE() << "waited"; };
  HTTPResponse response;
  EXPECT_TRUE(client.Send(Request("GET"), &response));
  EXPECT_EQ(cut_off.sent, 1);
}

TEST_F(RetryTest, FullJitterWaitsAndOneTraceLinePerRetry) {
  http_.On("GET", kPath, 503, "busy", 3);
  test::CapturedTrace trace;
  random_ = 0.35;
  EXPECT_FALSE(Send());
  // The last answer stands once the attempts are used up.
  EXPECT_EQ(response_.status_code, 503);
  EXPECT_EQ(response_.body, "busy");
  EXPECT_EQ(http_.requests.size(), 3u);
  // Before attempt n: from 0 to 2^(n-1) seconds.
  EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{700ms, 1400ms}));
  EXPECT_EQ(trace.text(),
            "Retrying GET /v1/clusters in 0.7s after 503 Service Unavailable (attempt 2 of 3)\n"
            "Retrying GET /v1/clusters in 1.4s after 503 Service Unavailable (attempt 3 of 3)\n");
}

TEST_F(RetryTest, RetryAfterReplacesTheWaitAndALongOneEndsTheRetries) {
  const std::string in_three_seconds = "Sat, 01 Jan 2000 00:00:03 GMT";
  clock_ = std::chrono::sys_days{std::chrono::year{2000} / 1 / 1};
  struct Case {
    std::string retry_after;
    std::vector<std::chrono::milliseconds> waits;  // none: not retried
  };
  for (const Case& c : std::vector<Case>{
           {"1", {1000ms}},
           {" 10 ", {10000ms}},
           {"0", {0ms}},
           {"11", {}},
           {"60", {}},
           {"99999999999999", {}},
           {in_three_seconds, {3000ms}},
           {"Saturday, 01-Jan-00 00:00:03 GMT", {3000ms}},
           {"Sat Jan  1 00:00:03 2000", {3000ms}},
           {"Fri, 31 Dec 1999 23:00:00 GMT", {0ms}},  // already past
           {"Sat, 01 Jan 2000 00:01:00 GMT", {}},
           {"soon", {1000ms}},  // unreadable: the usual wait (0.5 of 2 s)
           {"Sat, 01 Jan 2000 00:00:03 CET", {1000ms}},
       }) {
    SCOPED_TRACE(c.retry_after);
    waits_.clear();
    test::FakeHTTP http;
    RetryingHTTPClient client(http);
    client.now = client_.now;
    client.sleep = client_.sleep;
    client.random = client_.random;
    http.On("GET", kPath, 429, "").WithHeader("Retry-After", c.retry_after);
    if (!c.waits.empty()) http.On("GET", kPath, 200, "{}");
    HTTPResponse response;
    EXPECT_FALSE(client.Send(Request("GET"), &response));
    EXPECT_EQ(waits_, c.waits);
    EXPECT_EQ(response.status_code, c.waits.empty() ? 429 : 200);
    clock_ = std::chrono::sys_days{std::chrono::year{2000} / 1 / 1};
  }
}

TEST_F(RetryTest, NoRetryWaitsPastTheBudget) {
  // 0.9 of 2 s ends 1.8 s after the first attempt began, within 3 s; 0.9 of 4 s would end
  // at 5.4 s.
  client_.budget = 3s;
  random_ = 0.9;
  http_.On("GET", kPath, 503, "", 2);
  EXPECT_FALSE(Send());
  EXPECT_EQ(http_.requests.size(), 2u);
  EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{1800ms}));

  // A request with an overall limit of its own has that as its budget.
  waits_.clear();
  client_.budget = 30s;
  http_.On("GET", kPath, 503, "").WithHeader("Retry-After", "4");
  HTTPRequest limited = Request("GET");
  limited.limits = TransportOptions();
  limited.limits->timeout = 3s;
  EXPECT_FALSE(client_.Send(limited, &response_));
  EXPECT_TRUE(waits_.empty());

  // Zero: no limit.
  client_.budget = 0s;
  http_.On("GET", kPath, 503, "", 2).On("GET", kPath, 200, "{}");
  random_ = 1.0;
  EXPECT_FALSE(Send());
  EXPECT_EQ(response_.status_code, 200);
}

TEST_F(RetryTest, RetriesSetTheNumberOfAttempts) {
  for (int retries : {0, -1, 1, 4}) {
    SCOPED_TRACE(retries);
    test::FakeHTTP http;
    RetryingHTTPClient client(http);
    client.retries = retries;
    client.sleep = [](std::chrono::milliseconds) {};
    client.random = [] { return 0.0; };
    const int attempts = 1 + std::max(retries, 0);
    http.Fail("GET", kPath, TransportFault::kConnect, attempts);
    HTTPResponse response;
    MaybeError err = client.Send(Request("GET"), &response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->fault, TransportFault::kConnect);
    EXPECT_EQ(static_cast<int>(http.requests.size()), attempts);
  }
}

}  // namespace
}  // namespace tq::sdk::rest
