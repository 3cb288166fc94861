/*
 * Runs the region and configuration queries against a loopback service and checks the request
 * sent, the data read from the answer and the error returned. The tests set the stub's answer
 * first, then call the query with config_, whose endpoint entry leads to the stub, and some then
 * read back the recorded requests. Two tests replace that entry to reach a port that refuses or a
 * server that never answers.
 */
#include "plugin/resources/service_queries.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/plugin/resources/service_stub.h"
#include "tests/support/fake_context.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin::resources {
namespace {

using test::Reply;
using test::ScopedEnv;

class ServiceQueriesTest : public ::testing::Test {
 protected:
  ServiceQueriesTest() {
    config_.data["api-tq-endpoint"] = stub_.URL();
    stub_.close_connections = true;
  }

  // A variable named like a settings key overrides the stored value, so both are unset while a
  // test runs; a value left in the shell would otherwise win over config_.
  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_version_{"api-version", nullptr};
  test::ServiceStub stub_;
  test::FakePluginConfig config_;
};

TEST_F(ServiceQueriesTest, RegionsInTheOrderReceivedWithoutAuthentication) {
  // The stored version becomes the first path segment, here /v2/regions; the configuration test
  // stores none and gets /v1/config.
  config_.data["api-version"] = "v2";
  stub_.Answer({200, R"({"regions":[{"name":"us-south","alias":"dallas","cfURL":"api.us"},)"
                     R"({"name":"eu-de","alias":"fra"}]})"});
  auto regions = GetRegions(config_);
  ASSERT_FALSE(regions.takeError());
  ASSERT_EQ(regions->size(), 2u);
  EXPECT_EQ((*regions)[0].name, "us-south");
  EXPECT_EQ((*regions)[0].cf_url, "api.us");
  // The second region has no cfURL, which must not make the list fail.
  EXPECT_EQ((*regions)[1].alias, "fra");

  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "GET /v2/regions");
  EXPECT_EQ(seen[0].Header("Accept"), "application/json");
  for (const char* name :
       {"Authorization", "X-Region", "X-Auth-Refresh-Token", "X-Auth-Resource-Account"}) {
    EXPECT_FALSE(seen[0].Has(name)) << name;
  }
}

TEST_F(ServiceQueriesTest, RegionFailures) {
  struct Case {
    std::string name;
    Reply reply;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"error message",
            {500, R"({"errorMessage":"Service unavailable","errorCode":503})"},
            "Service unavailable"},
           {"empty body", {200, ""}, "empty response body"},
           {"HTML page",
            {502, "<html>bad gateway</html>", "text/html"},
            "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
           // An error answer must not pass for success because its JSON has no message.
           {"JSON without message",
            {500, R"({"errorCode":1})"},
            R"(Error response from server. Status code: 500; message: {"errorCode":1})"},
       }) {
    SCOPED_TRACE(c.name);
    // This replaces the default reply, so it holds until the next case sets its own.
    stub_.Answer(c.reply);
    MaybeError err = GetRegions(config_).takeError();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.error);
  }
}

TEST_F(ServiceQueriesTest, ImportConfigOnlyCaresWhetherTheServiceAnswers) {
  stub_.Answer({200, R"({"anything":["goes"]})"});
  EXPECT_FALSE(ImportConfigFromOstrelAPI(config_));
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "GET /v1/config");

  stub_.Answer({404, R"({"errorMessage":"no such endpoint"})"});
  MaybeError err = ImportConfigFromOstrelAPI(config_);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "no such endpoint");

  // Status 200 alone is not enough: the body must also parse as JSON, though its content does not
  // matter, as the first answer in this test shows.
  stub_.Answer({200, "not json"});
  EXPECT_TRUE(ImportConfigFromOstrelAPI(config_).has_value());

  config_.data["api-tq-endpoint"] = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
  EXPECT_TRUE(ImportConfigFromOstrelAPI(config_).has_value());
}

TEST_F(ServiceQueriesTest, ValidationOfASilentServerEndsAfterTheResourceTimeout) {
  test::SilentServer silent;
  ScopedEnv timeout("CORVEL_TQ_TIMEOUT", "1");
  config_.data["api-tq-endpoint"] = "http://127.0.0.1:" + std::to_string(silent.port());
  // The steady clock is not moved by changes to the system time. The limit of five seconds leaves
  // slack for a slow machine while still catching a call that ignores the setting.
  auto start = std::chrono::steady_clock::now();
  MaybeError err = ImportConfigFromOstrelAPI(config_);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tq::plugin::resources
