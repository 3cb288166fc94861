#include "plugin/run_sequence.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugin/resources/settings.h"
#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin {
namespace {

using test::ScopedEnv;

TEST(RecoverFromFailure, EveryFailureEndsWithStatusOneAndItsTextIsPrinted) {
  struct Case {
    std::string text;
    std::string output;
  } cases[] = {
      {"", "\n"},
      {"boom", "boom\n"},
      {"3 apples", "3 apples\n"},
      {"2", "2\n"},  // a number is a text like any other, not an exit status
      {"bad \x1b[2J", "bad ^[[2J\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(ExitStatus(RecoverFromFailure(c.text, out)), 1) << c.text;
    EXPECT_EQ(out.str(), c.output);
  }
  using sdk::plugin::CommandStop;
  struct Stop {
    CommandStop stop;
    int status;
    std::string output;
  } stops[] = {
      {CommandStop{}, 1, "\n"},
      {CommandStop{Outcome::kCommandFailed, false}, 1, ""},
      {CommandStop{Outcome::kInterrupted, false}, 2, ""},
  };
  for (const Stop& c : stops) {
    std::ostringstream out;
    EXPECT_EQ(ExitStatus(RecoverFromStop(c.stop, out)), c.status);
    EXPECT_EQ(out.str(), c.output);
  }
}

// Settings keys double as environment overrides, and storing one sets that variable for
// the rest of the process; every test starts and ends without them.
class RunSequenceTest : public ::testing::Test {
 protected:
  static constexpr const char* kService = "http://tq.test";

  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    context_.api_endpoint = "https://api.cloud.nuvari.com";
    context_.iam_token = "Bearer not-a-jwt";
  }

  // Marks the loopback service as the endpoint a previous `init` chose.
  void RetainEndpoint() {
    data()["api-cv-endpoint"] = context_.api_endpoint;
    data()["api-manual-init"] = "true";
    data()["api-tq-endpoint"] = kService;
  }

  // The service answers the endpoint check `times` times.
  void ConfigAnswers(int times = 1) { http_.On("GET", "/v1/config", 200, "{}", times); }

  int Run(std::vector<std::string> args) {
    std::istringstream in;
    out_.str("");
    err_.str("");
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out_);
    return ExitStatus(RunSequence(context_, args, ui.get(), &err_, &http_));
  }

  // Indexing the map adds a missing key, so a test that wants to know whether a key is absent has
  // to use count().
  std::map<std::string, Json>& data() { return context_.fake_config()->data; }

  ScopedEnv no_trace_{"CORVEL_TRACE", nullptr};
  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_cv_endpoint_{"api-cv-endpoint", nullptr};
  ScopedEnv no_manual_{"api-manual-init", nullptr};
  ScopedEnv no_dedicated_{"api-is-dedicated", nullptr};
  ScopedEnv no_region_{"region", nullptr};
  ScopedEnv no_repository_{"TQ_PLUGIN_REPOSITORY_URL", "https://repository.test"};
  test::FakeHTTP http_;
  test::FakeContext context_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunSequenceTest, InitStoresTheEndpointAndResetsTheCaches) {
  data()["region"] = "us-south";
  data()["api-is-dedicated"] = "true";
  ConfigAnswers();
  EXPECT_EQ(Run({"init", "--host", kService, "--insecure", "-s"}), 0);
  EXPECT_EQ(out_.str(), std::string("Using user provided API endpoint: ") + kService + "\nOK\n");
  EXPECT_EQ(data()["api-tq-endpoint"], kService);
  EXPECT_EQ(data()["api-manual-init"], "true");
  EXPECT_EQ(data()["api-is-dedicated"], "");
  EXPECT_EQ(data().count("region"), 0u);
}

TEST_F(RunSequenceTest, UnknownCommandEndsWithStatusThree) {
  RetainEndpoint();
  // No endpoint check: an unknown name asks nothing of the service.
  EXPECT_EQ(Run({"nosuch", "-s"}), 3);
  EXPECT_NE(err_.str().find("No help topic for 'nosuch'"), std::string::npos) << err_.str();
}

TEST_F(RunSequenceTest, UsageReportsEndWithStatusOneAndHelpWithZero) {
  RetainEndpoint();
  // No endpoint check: neither asks anything of the service.
  EXPECT_EQ(Run({"clusters", "--bogus", "-s"}), 1);
  EXPECT_NE(out_.str().find("Incorrect Usage:"), std::string::npos) << out_.str();
  EXPECT_EQ(Run({"clusters", "--help", "-s"}), 0);
  EXPECT_NE(out_.str().find("clusters"), std::string::npos) << out_.str();
}

TEST_F(RunSequenceTest, ACommandFailureEndsWithStatusOneAndAnEmptyLine) {
  RetainEndpoint();
  ConfigAnswers();
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(out_.str(), "FAILED\nThe client is not yet configured. Run `cv login`.\n\n\n");
}

TEST_F(RunSequenceTest, ARetainedFailedEndpointFallsBackToTheDefault) {
  RetainEndpoint();
  data()["api-tq-endpoint"] = "api-tq-endpoint";
  http_.Fail("GET", "/v1/config", TransportFault::kConnect);
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(out_.str(), "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  // The default endpoint was tried (and failed), the manual choice stays.
  EXPECT_EQ(http_.requests.at(0).url, resources::ProdOstrelEndpoint + "/v1/config");
  EXPECT_EQ(data()["api-tq-endpoint"], "api-tq-endpoint");
  EXPECT_EQ(data()["api-manual-init"], "true");
}

TEST_F(RunSequenceTest, ANewLoginForgetsInitAndTheRegion) {
  RetainEndpoint();
  data()["api-cv-endpoint"] = "https://api.elsewhere.example";
  data()["region"] = "us-south";
  http_.Fail("GET", "/v1/config", TransportFault::kConnect);
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(data()["api-manual-init"], "false");
  EXPECT_EQ(data().count("region"), 0u);
  EXPECT_EQ(data()["api-cv-endpoint"], context_.api_endpoint);
}

// The endpoint check, the messages, the repository listing and the command itself all go
// through the one client the run is given.
TEST_F(RunSequenceTest, EveryExchangeOfARunGoesThroughItsClient) {
  RetainEndpoint();
  context_.account.GUID = "acc-1";
  ConfigAnswers();
  http_.On("GET", "/v1/messages", 200, R"([{"id":"1","message":"Maintenance"}])")
      .On("GET", "/cv/list/tessaro", 200, R"([{"version":"0.1.1"}])")
      .On("GET", "/v1/clusters", 200, "[]");
  data()["api-is-dedicated"] = "false";
  EXPECT_EQ(Run({"clusters"}), 0);
  EXPECT_EQ(out_.str(),
            "Maintenance\n\nOK\nName   ID   State   Created   Workers   Datacenter   "
            "Version   \n");
  std::vector<std::string> urls;
  for (const sdk::rest::HTTPRequest& r : http_.requests) urls.push_back(r.url);
  EXPECT_EQ(urls, (std::vector<std::string>{
                      "http://tq.test/v1/config", "http://tq.test/v1/messages",
                      "https://repository.test/cv/list/tessaro", "http://tq.test/v1/clusters"}));
}

}  // namespace
}  // namespace tq::plugin
