// webhook-create.
#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::test {
namespace {

using WebhookCreate = CommandTest;

TEST_F(WebhookCreate, SendsTheTrimmedFlagsWithWarningAsTheDefaultLevel) {
  // The address holds "c1" although the flag is given as " c1 ", so an untrimmed name would miss
  // the stub. The 2 covers both runs below.
  http.On("POST", "/v1/clusters/c1/webhooks", 201, "", 2);
  Result r = Run({"webhook-create", "--cluster", " c1 ", "--type", "slack", "--url",
                  "https://hooks.example/T1"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_FALSE(r.failed);
  r = Run({"webhook-create", "--cluster", "c1", "--type", "Slack", "--url",
           "https://hooks.example/T1", "--level", "normal"});
  EXPECT_EQ(r.out, "OK\n");
  ASSERT_EQ(http.requests.size(), 2u);
  // The level was left out of the first line, so "Warning" is filled in. The second body keeps
  // "Slack" and "normal" exactly as typed, with no change of case.
  EXPECT_EQ(Json::parse(http.requests[0].body),
            (Json{{"type", "slack"}, {"url", "https://hooks.example/T1"}, {"level", "Warning"}}));
  EXPECT_EQ(Json::parse(http.requests[1].body),
            (Json{{"type", "Slack"}, {"url", "https://hooks.example/T1"}, {"level", "normal"}}));
}

TEST_F(WebhookCreate, ReportsTheFirstMissingFlagBeforeAnyRequest) {
  // Flags are checked in the order cluster, type, url: the bare command lacks all three and
  // reports cluster.
  struct Case {
    std::vector<std::string> line;
    const char* missing;
  } cases[] = {
      {{"webhook-create", "--type", "slack", "--url", "u"}, "cluster"},
      {{"webhook-create"}, "cluster"},
      {{"webhook-create", "--cluster", "c1", "--url", "u"}, "type"},
      {{"webhook-create", "--cluster", "c1", "--type", "slack"}, "url"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.line);
    EXPECT_EQ(r.out, std::string("FAILED\nParameter --") + c.missing + " is required\n\n");
    EXPECT_TRUE(r.failed);
  }
  // Counts over all four runs, so none of them reached the service.
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(WebhookCreate, ServiceErrorEndsWithTheIncident) {
  // The recovery hint follows the description after two spaces, and the code comes after both.
  http.On("POST", "/v1/clusters/c1/webhooks", 400,
          R"({"incidentID":"i-3","code":"E0003","description":"The webhook URL 'u' is not )"
          R"(valid.","recoveryCLI":"Check the URL.","type":"BadRequest"})");
  Result r = Run({"webhook-create", "--cluster", "c1", "--type", "slack", "--url", "u"});
  EXPECT_EQ(r.out,
            "FAILED\n\nThe webhook URL 'u' is not valid.  Check the URL. (E0003)\n"
            "Incident ID: i-3\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::test
