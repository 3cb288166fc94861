#include "tests/plugin/resources/service_stub.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "sdk/rest/transport.h"

namespace tq::test {
namespace {

int Get(ServiceStub& stub, const std::string& path) {
  sdk::rest::HTTPClient http;
  sdk::rest::HTTPRequest request;
  request.method = "GET";
  request.url = stub.URL() + path;
  sdk::rest::HTTPResponse response;
  EXPECT_FALSE(http.Send(request, &response));
  return response.status_code;
}

// A reply nobody took and a request nobody answered fail the test, as with FakeHTTP.
TEST(ServiceStubTest, UnansweredRequestsAndUnusedRepliesFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ServiceStub stub;
        stub.Queue({200, "first"});
        stub.Queue({200, "never asked for"});
        EXPECT_EQ(Get(stub, "/a"), 200);
      },
      "unused reply: never asked for");
  EXPECT_NONFATAL_FAILURE(
      {
        ServiceStub stub;
        stub.Answer({200, "standing"});
      },
      "unused answer: standing");
  EXPECT_NONFATAL_FAILURE(
      {
        ServiceStub stub;
        EXPECT_EQ(Get(stub, "/nobody?x=1"), 500);
      },
      "no reply for GET /nobody?x=1");

  ServiceStub stub;
  stub.Queue({201, "queued"});
  stub.Answer({200, "standing"});
  EXPECT_EQ(Get(stub, "/1"), 201);
  EXPECT_EQ(Get(stub, "/2"), 200);
  EXPECT_EQ(Get(stub, "/3"), 200);
  EXPECT_EQ(stub.Seen().size(), 3u);
}

}  // namespace
}  // namespace tq::test
