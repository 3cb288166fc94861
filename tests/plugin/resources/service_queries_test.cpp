#include "plugin/resources/service_queries.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin::resources {
namespace {

using test::ScopedEnv;

class ServiceQueriesTest : public ::testing::Test {
 protected:
  ServiceQueriesTest() { config_.data["api-tq-endpoint"] = "https://tq.test"; }

  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_version_{"api-version", nullptr};
  ScopedEnv no_timeout_{"CORVEL_TQ_TIMEOUT", nullptr};
  test::FakeHTTP http_;
  test::FakePluginConfig config_;
};

TEST_F(ServiceQueriesTest, RegionsInTheOrderReceivedWithoutAuthentication) {
  config_.data["api-version"] = "v2";
  http_.On("GET", "/v2/regions", 200,
           R"({"regions":[{"name":"us-south","alias":"dallas","cfURL":"api.us"},)"
           R"({"name":"eu-de","alias":"fra"}]})");
  auto regions = GetRegions(config_, http_);
  ASSERT_FALSE(regions.takeError());
  ASSERT_EQ(regions->size(), 2u);
  EXPECT_EQ((*regions)[0].name, "us-south");
  EXPECT_EQ((*regions)[0].cf_url, "api.us");
  EXPECT_EQ((*regions)[1].alias, "fra");

  ASSERT_EQ(http_.requests.size(), 1u);
  const sdk::rest::HTTPRequest& sent = http_.requests[0];
  EXPECT_EQ(sent.url, "https://tq.test/v2/regions");
  EXPECT_EQ(sent.header.Get("Accept"), "application/json");
  for (const char* name :
       {"Authorization", "X-Region", "X-Auth-Refresh-Token", "X-Auth-Resource-Account"}) {
    EXPECT_FALSE(sent.header.Has(name)) << name;
  }
}

TEST_F(ServiceQueriesTest, RegionFailures) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"error message", 500, R"({"errorMessage":"Service unavailable","errorCode":503})",
            "Service unavailable"},
           {"empty body", 200, "", "empty response body"},
           {"HTML page", 502, "<html>bad gateway</html>",
            "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
           // An error answer must not pass for success because its JSON has no message.
           {"JSON without message", 500, R"({"errorCode":1})",
            R"(Error response from server. Status code: 500; message: {"errorCode":1})"},
       }) {
    SCOPED_TRACE(c.name);
    http_.On("GET", "/v1/regions", c.status, c.body);
    MaybeError err = GetRegions(config_, http_).takeError();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.error);
  }
}

TEST_F(ServiceQueriesTest, ImportConfigOnlyCaresWhetherTheServiceAnswers) {
  http_.On("GET", "/v1/config", 200, R"({"anything":["goes"]})");
  EXPECT_FALSE(ImportConfigFromOstrelAPI(config_, http_));
  ASSERT_EQ(http_.requests.size(), 1u);
  EXPECT_EQ(http_.requests[0].url, "https://tq.test/v1/config");

  http_.On("GET", "/v1/config", 404, R"({"errorMessage":"no such endpoint"})");
  MaybeError err = ImportConfigFromOstrelAPI(config_, http_);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "no such endpoint");

  http_.On("GET", "/v1/config", 200, "not json");
  EXPECT_TRUE(ImportConfigFromOstrelAPI(config_, http_).has_value());

  // A transport fault reaches the caller whole.
  http_.Fail("GET", "/v1/config", TransportFault::kCertificate);
  err = ImportConfigFromOstrelAPI(config_, http_);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kCertificate);
  EXPECT_EQ(err->reason, "fake fault");
}

TEST_F(ServiceQueriesTest, TheQueriesWaitAtMostTheResourceTimeout) {
  ScopedEnv timeout("CORVEL_TQ_TIMEOUT", "1");
  http_.On("GET", "/v1/config", 200, "{}").On("GET", "/v1/regions", 200, R"({"regions":[]})");
  EXPECT_FALSE(ImportConfigFromOstrelAPI(config_, http_));
  EXPECT_FALSE(GetRegions(config_, http_).takeError());
  for (const sdk::rest::HTTPRequest& sent : http_.requests) {
    ASSERT_TRUE(sent.limits) << sent.url;
    EXPECT_EQ(sent.limits->response_header_timeout, std::chrono::seconds(1)) << sent.url;
    EXPECT_EQ(sent.limits->low_speed_time, std::chrono::seconds(1)) << sent.url;
  }
}

}  // namespace
}  // namespace tq::plugin::resources
