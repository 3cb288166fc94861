#include "plugin/resources/ostrel_endpoint.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/resources/sanitize.h"
#include "sdk/rest/http_message.h"
#include "sdk/trace/trace.h"
#include "tests/plugin/resources/endpoint_fixture.h"
#include "tests/support/captured_trace.h"
#include "tests/support/fake_http.h"

namespace tq::plugin::resources {
namespace {

using test::CapturedTrace;
using test::MakeJWT;
using test::ScopedEnv;

// The prefix is seven characters long, which is why a test uses substr(7) to search for the token
// alone.
std::string BearerToken(const Json& claims) {
  return "Bearer " + MakeJWT(claims);
}

long long Now() {
  return static_cast<long long>(std::time(nullptr));
}

class OstrelEndpointTest : public test::EndpointFixture {};

TEST_F(OstrelEndpointTest, BuildsFromTheContext) {
  EXPECT_EQ(endpoint().access_token, "Bearer opaque-token");
  EXPECT_EQ(endpoint().base_url, stub_.URL() + "/v1");
  EXPECT_EQ(endpoint().account_id, "account-1");
  EXPECT_EQ(endpoint().space_id, "space-1");
  EXPECT_EQ(endpoint().refresh_token, "refresh-1");
  // The context is held by address and not copied, so later changes to it can still be seen
  // through the endpoint.
  EXPECT_EQ(endpoint().context, &context_);
}

TEST_F(OstrelEndpointTest, SendsTheAuthenticationAndRoutingHeaders) {
  stub_.Answer({200, "[]"});
  ASSERT_FALSE(endpoint().GetAllClusters().takeError());
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), "Bearer opaque-token");
  EXPECT_EQ(seen[0].Header("X-Auth-Refresh-Token"), "refresh-1");
  EXPECT_EQ(seen[0].Header("X-Auth-Resource-Account"), "account-1");
  EXPECT_EQ(seen[0].Header("X-Auth-Resource-Space"), "space-1");
  EXPECT_EQ(seen[0].Header("X-Region"), "us-south");
  EXPECT_EQ(seen[0].Header("Accept"), "application/json");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  // The two infrastructure headers are left out entirely when no such credentials were given,
  // unlike the empty values in the next test.
  EXPECT_FALSE(seen[0].Has("X-Auth-Fundara-Username"));
  EXPECT_FALSE(seen[0].Has("X-Auth-Fundara-APIKey"));
}

TEST_F(OstrelEndpointTest, EmptyValuesAreSentButNoSpaceHeaderWithoutASpace) {
  // The wire itself is checked: the test server's parser drops empty header fields.
  test::RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  context_.fake_config()->data["api-tq-endpoint"] = raw.URL();
  context_.iam_token = "";
  context_.iam_refresh_token = "";
  context_.account.GUID = "";
  context_.current_space.GUID = "";
  context_.region.Name = "";
  // The token, account and space are taken over when the endpoint is built, so the changes above
  // would have no effect without this.
  Rebuild();
  ASSERT_FALSE(endpoint().ResetAPIKey());
  std::string head = raw.ReceivedHead();
  EXPECT_EQ(head.rfind("POST /v1/keys HTTP/1.1\r\n", 0), 0u) << head;
  for (const char* name :
       {"Authorization", "X-Auth-Refresh-Token", "X-Auth-Resource-Account", "X-Region"}) {
    // Matches a header line that ends right after the colon: the field is sent, with an empty
    // value.
    EXPECT_NE(head.find("\r\n" + std::string(name) + ":\r\n"), std::string::npos) << head;
  }
  EXPECT_EQ(head.find("X-Auth-Resource-Space"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << head;
  // An empty token is not treated as an expired one, so no renewal is tried.
  EXPECT_EQ(context_.refresh_iam_calls, 0);
}

TEST_F(OstrelEndpointTest, RegionComesFromTheEnvironmentThenTheStoreThenTheHost) {
  stub_.Answer({200, ""});
  context_.fake_config()->data["region"] = "eu-de";
  ASSERT_FALSE(endpoint().ResetAPIKey());
  {
    ScopedEnv region("region", "ap-north");
    ASSERT_FALSE(endpoint().ResetAPIKey());
  }
  context_.fake_config()->data.erase("region");
  ASSERT_FALSE(endpoint().ResetAPIKey());
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Header("X-Region"), "eu-de");
  EXPECT_EQ(seen[1].Header("X-Region"), "ap-north");
  EXPECT_EQ(seen[2].Header("X-Region"), "us-south");
}

TEST_F(OstrelEndpointTest, InfrastructureCredentialsTravelInHeadersAndAreMaskedInTheTrace) {
  Rebuild("infra-user", "infra-secret-key");
  stub_.Answer({200, ""});
  CapturedTrace trace;
  ASSERT_FALSE(endpoint().SetCredentials());
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("X-Auth-Fundara-Username"), "infra-user");
  EXPECT_EQ(seen[0].Header("X-Auth-Fundara-APIKey"), "infra-secret-key");

  const std::string& text = trace.text();
  EXPECT_NE(text.find("X-Auth-Fundara-Username: infra-user"), std::string::npos) << text;
  EXPECT_EQ(text.find("infra-secret-key"), std::string::npos) << text;
  EXPECT_NE(text.find("X-Auth-Fundara-Apikey: [PRIVATE DATA HIDDEN]"), std::string::npos) << text;
  EXPECT_EQ(text.find("opaque-token"), std::string::npos) << text;
  EXPECT_EQ(text.find("refresh-1"), std::string::npos) << text;
  EXPECT_NE(text.find("Authorization: [PRIVATE DATA HIDDEN]"), std::string::npos) << text;
}

TEST_F(OstrelEndpointTest, TracesRequestAndResponse) {
  CapturedTrace trace;
  // The body is not JSON, yet the call succeeds: an operation without a result does not decode its
  // answer.
  stub_.Answer({200, "ignored"});
  ASSERT_FALSE(endpoint().RemoveClusterWorker("c1", "w1"));
  const std::string& text = trace.text();
  std::string url = stub_.URL() + "/v1/clusters/c1/workers/w1";
  EXPECT_NE(text.find("Request URL DELETE " + url + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nREQUEST: ["), std::string::npos) << text;
  EXPECT_NE(text.find("DELETE /v1/clusters/c1/workers/w1 HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\nRESPONSE: ["), std::string::npos) << text;
  EXPECT_NE(text.find("] Elapsed: "), std::string::npos) << text;
  EXPECT_NE(text.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << text;
  // No result: the body is traced as null.
  EXPECT_NE(text.find("\nBody:\nnull\n\n"), std::string::npos) << text;
}

TEST_F(OstrelEndpointTest, TracesTheResultWithFourSpaces) {
  CapturedTrace trace;
  stub_.Answer({200, R"([{"id":"w-1","state":"normal","unknown":1}])"});
  ASSERT_FALSE(endpoint().GetClusterWorkers("c1").takeError());
  // What is traced is the decoded result written out again, not the raw body: "status" appears as
  // an empty string although the answer had none.
  EXPECT_NE(trace.text().find("Body:\n[\n    {\n        \"id\": \"w-1\",\n        \"state\": "
                              "\"normal\",\n        \"status\": \"\","),
            std::string::npos)
      << trace.text();
}

TEST_F(OstrelEndpointTest, TheTracedRequestIsTheRequestSent) {
  struct Case {
    std::string name;
    std::function<MaybeError(OstrelEndpoint&)> call;
    std::string method, path, body;
  };
  // The first field is empty and is left out of the expected body.
  model::ClusterWebhook webhook{"", "slack", "https://hooks.test/x", "Warning"};
  std::vector<Case> cases = {
      {"GET", [](OstrelEndpoint& e) { return e.GetAllClusters().takeError(); }, "GET",
       "/v1/clusters", ""},
      {"POST with a body",
       [&webhook](OstrelEndpoint& e) { return e.RegisterWebhook("c1", webhook); }, "POST",
       "/v1/clusters/c1/webhooks",
       R"({"type":"slack","url":"https://hooks.test/x","level":"Warning"})"},
      {"DELETE", [](OstrelEndpoint& e) { return e.RemoveClusterWorker("c1", "w1"); }, "DELETE",
       "/v1/clusters/c1/workers/w1", ""},
  };
  // With credentials and a space both present, each request carries its full set of headers, which
  // the count below relies on.
  Rebuild("infra-user", "infra-secret-key");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The endpoint does not own its transport, so each round installs a new one before its call.
    // Its request list then holds exactly one entry.
    test::FakeHTTP http;
    // An empty array suits all three calls: it is a valid empty list for the first, and the other
    // two ignore the body.
    http.On(c.method, c.path, 200, "[]");
    endpoint().transport = &http;
    CapturedTrace trace;
    ASSERT_FALSE(c.call(endpoint()));
    ASSERT_EQ(http.requests.size(), 1u);
    const sdk::rest::HTTPRequest& sent = http.requests[0];
    EXPECT_EQ(sent.body, c.body);
    std::string dump;
    // Dumps the request the transport received and masks it as the trace does. If a header were
    // added or changed after tracing, the two texts would differ.
    ASSERT_FALSE(sdk::rest::DumpRequestHead(sent, &dump));
    EXPECT_NE(trace.text().find("]\n" + Sanitize(dump) + "\n"), std::string::npos)
        << trace.text() << "\nsent:\n"
        << dump;
    // Every header once, set by the endpoint alone.
    EXPECT_EQ(sent.header.Fields().size(), 9u) << dump;
    // One value per name rules out a header that is added twice instead of replaced. The nine are
    // five for authentication and routing, two for the JSON types and two for the infrastructure
    // credentials.
    for (const auto& [name, values] : sent.header.Fields()) EXPECT_EQ(values.size(), 1u) << name;
  }
}

TEST_F(OstrelEndpointTest, ServiceErrorRecordBecomesTheErrorText) {
  stub_.Answer({404, R"({"type":"General","description":"The cluster could not be found.",)"
                     R"("incidentID":"abc-123","code":"E0004","extra":true})"});
  MaybeError err = endpoint().GetCluster("nope", false).takeError();
  ASSERT_TRUE(err);
  // The text is written from the decoded record and not copied from the answer: the fields come in
  // a fixed order, the unknown "extra" is gone, and the absent recovery fields are omitted.
  EXPECT_EQ(err->message,
            R"({"incidentID":"abc-123","code":"E0004","description":"The cluster could not be )"
            R"(found.","type":"General"})");

  stub_.Answer({400, R"({"incidentID":"i","code":"E1","description":"d","recoveryCLI":"cv tq x",)"
                     R"("recoveryUI":"ui","type":"t"})"});
  err = endpoint().GetCluster("nope", false).takeError();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            R"({"incidentID":"i","code":"E1","description":"d","recoveryCLI":"cv tq x",)"
            R"("recoveryUI":"ui","type":"t"})");
  // The record itself travels with the error, for the failure output.
  ASSERT_TRUE(err->record);
  const ServiceErrorRecord& record = *err->record;
  EXPECT_EQ(std::vector<std::string>({record.incident_id, record.code, record.description,
                                      record.recovery_cli, record.recovery_ui, record.type}),
            std::vector<std::string>({"i", "E1", "d", "cv tq x", "ui", "t"}));
}

TEST_F(OstrelEndpointTest, ErrorAnswersWithoutTheServiceRecord) {
  // An empty `error` means that some error is required but its wording is not checked, as for the
  // decoding failure, where `id` is a number instead of a string.
  struct Case {
    std::string name;
    test::Reply reply;
    std::string error;
  };
  const std::string kPage = "<html><body>Internal error</body></html>";
  std::vector<Case> cases = {
      {"HTML page",
       {500, kPage, "text/html"},
       "Error response from server. Status code: 500; message: " + kPage},
      {"JSON without incident",
       {409, R"({"code":"E9","description":"busy"})"},
       "Received unexpected response code: 409"},
      {"empty error body", {404, ""}, "Error response from server. Status code: 404; message: "},
      {"undecodable success body", {200, "{\"id\": 3}"}, ""},
  };
  // A body that is not JSON is quoted after the status, even when it is empty. JSON without an
  // incident ID is reported by its status alone, so "busy" is lost.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub_.Answer(c.reply);
    MaybeError err = endpoint().GetCluster("c1", false).takeError();
    ASSERT_TRUE(err);
    if (!c.error.empty()) {
      EXPECT_EQ(err->message, c.error);
    }
  }
}

TEST_F(OstrelEndpointTest, RefusedConnectionNamesTheURL) {
  const std::string root = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
  context_.fake_config()->data["api-tq-endpoint"] = root;
  Rebuild();
  MaybeError err = endpoint().GetCluster("c1", true).takeError();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "unable to connect to " + root + "/v1/clusters/c1?showResources=true");
  // The transport's fault and reason stay with the error.
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kConnect);
  EXPECT_NE(err->reason.find("onnect"), std::string::npos) << err->reason;
}

TEST_F(OstrelEndpointTest, ResourceTimeOutLimitsTheWaitForAnAnswer) {
  ScopedEnv timeout("CORVEL_TQ_TIMEOUT", "1");
  test::SilentServer silent;
  context_.fake_config()->data["api-tq-endpoint"] =
      "http://127.0.0.1:" + std::to_string(silent.port());
  Rebuild();
  MaybeError err = endpoint().ResetAPIKey();
  ASSERT_TRUE(err);
  // A wait that runs out is reported in the same words as a refused connection. Just the beginning
  // is compared because the port changes from run to run.
  EXPECT_EQ(err->message.rfind("unable to connect to http://127.0.0.1:", 0), 0u) << err->message;
}

TEST_F(OstrelEndpointTest, ExpiredTokenIsRefreshedOnceAndTheNewOneUsed) {
  context_.iam_token = BearerToken({{"exp", Now() - 1}, {"sub", "u"}});
  Rebuild();
  stub_.Answer({200, ""});
  const std::string fresh = BearerToken({{"exp", Now() + 3600}});
  context_.refresh_iam = [fresh](std::string* token) -> MaybeError {
    *token = fresh;
    return std::nullopt;
  };
  CapturedTrace trace;
  ASSERT_FALSE(endpoint().ResetAPIKey());
  ASSERT_FALSE(endpoint().ResetAPIKey());
  EXPECT_EQ(context_.refresh_iam_calls, 1);
  ASSERT_EQ(sleeps_.size(), 1u);
  EXPECT_EQ(sleeps_[0], std::chrono::milliseconds(1000));
  EXPECT_EQ(endpoint().access_token, fresh);
  EXPECT_EQ(endpoint().refresh_token, "refresh-1");
  auto seen = stub_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("Authorization"), fresh);
  EXPECT_EQ(seen[1].Header("Authorization"), fresh);
  EXPECT_NE(trace.text().find("The IAM token is expired, attempting to refresh"),
            std::string::npos);
  EXPECT_EQ(trace.text().find(fresh.substr(7)), std::string::npos);
}

TEST_F(OstrelEndpointTest, TokensThatAreValidOrUnreadableAreNotRefreshed) {
  stub_.Answer({200, ""});
  for (const std::string& token :
       {BearerToken({{"exp", Now() + 60}}), BearerToken({{"sub", "no times"}}),
        BearerToken({{"iat", Now() - 10}, {"nbf", Now() - 10}}), std::string("Bearer not.a.jwt"),
        std::string("garbage"), std::string("")}) {
    SCOPED_TRACE(token);
    context_.iam_token = token;
    Rebuild();
    ASSERT_FALSE(endpoint().ResetAPIKey());
    EXPECT_EQ(stub_.Seen().back().Header("Authorization"), token);
  }
  EXPECT_EQ(context_.refresh_iam_calls, 0);
}

TEST_F(OstrelEndpointTest, TokenIssuedInTheFutureIsRefreshed) {
  stub_.Answer({200, ""});
  for (const char* claim : {"iat", "nbf"}) {
    SCOPED_TRACE(claim);
    context_.iam_token = BearerToken({{claim, Now() + 600}});
    context_.refresh_iam = [](std::string* token) -> MaybeError {
      *token = "Bearer fresh";
      return std::nullopt;
    };
    Rebuild();
    ASSERT_FALSE(endpoint().ResetAPIKey());
    EXPECT_EQ(stub_.Seen().back().Header("Authorization"), "Bearer fresh");
  }
  EXPECT_EQ(context_.refresh_iam_calls, 2);
}

TEST_F(OstrelEndpointTest, FailedRefreshStopsTheRequest) {
  context_.iam_token = BearerToken({{"exp", Now() - 100}});
  context_.refresh_iam = [](std::string*) -> MaybeError {
    return MakeError("Invalid token: refresh token expired");
  };
  Rebuild();
  MaybeError err = endpoint().ResetAPIKey();
  ASSERT_TRUE(err);
  // The cause given by the renewal is replaced by advice the user can act on.
  EXPECT_EQ(err->message,
            "Login token is expired. Please update tokens using 'cv login' and try again");
  EXPECT_TRUE(stub_.Seen().empty());
  // The pause belongs to a successful renewal, so a failed one returns at once, with nothing sent.
  EXPECT_TRUE(sleeps_.empty());
}

}  // namespace
}  // namespace tq::plugin::resources
