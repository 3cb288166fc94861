#include "plugin/run_sequence.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin {
namespace {

using test::ScopedEnv;

TEST(RecoverFromFailure, TheStopsStatusIsTheStatusItsTextIsPrinted) {
  using sdk::plugin::CommandStop;
  struct Case {
    CommandStop stop;
    int status;
    std::string output;
  } cases[] = {
      {CommandStop::Exit(2), 2, ""},
      {CommandStop::Exit(0), 0, ""},
      {CommandStop(""), 1, "\n"},
      {CommandStop("boom"), 1, "boom\n"},
      {CommandStop("3 apples"), 1, "3 apples\n"},
      {CommandStop("2"), 1, "2\n"},
      {CommandStop("bad \x1b[2J"), 1, "bad ^[[2J\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(RecoverFromFailure(c.stop, out), c.status) << c.stop.text();
    EXPECT_EQ(out.str(), c.output);
  }
}

// Settings keys double as environment overrides, and storing one sets that variable for
// the rest of the process; every test starts and ends without them.
class RunSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    server_.server().Get("/v1/config", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    server_.Start();
    context_.api_endpoint = "https://api.cloud.nuvari.com";
    context_.iam_token = "Bearer not-a-jwt";
  }

  // Marks the loopback service as the endpoint a previous `init` chose.
  void RetainEndpoint() {
    data()["api-cv-endpoint"] = context_.api_endpoint;
    data()["api-manual-init"] = "true";
    data()["api-tq-endpoint"] = server_.URL();
  }

  int Run(std::vector<std::string> args) {
    std::istringstream in;
    out_.str("");
    err_.str("");
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out_);
    return RunSequence(context_, args, ui.get(), &err_);
  }

  std::map<std::string, Json>& data() { return context_.fake_config()->data; }

  ScopedEnv no_trace_{"CORVEL_TRACE", nullptr};
  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_cv_endpoint_{"api-cv-endpoint", nullptr};
  ScopedEnv no_manual_{"api-manual-init", nullptr};
  ScopedEnv no_dedicated_{"api-is-dedicated", nullptr};
  ScopedEnv no_region_{"region", nullptr};
  test::HTTPServer server_;
  test::FakeContext context_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunSequenceTest, InitStoresTheEndpointAndResetsTheCaches) {
  data()["region"] = "us-south";
  data()["api-is-dedicated"] = "true";
  EXPECT_EQ(Run({"init", "--host", server_.URL(), "--insecure", "-s"}), 0);
  EXPECT_EQ(out_.str(), "Using user provided API endpoint: " + server_.URL() + "\nOK\n");
  EXPECT_EQ(data()["api-tq-endpoint"], server_.URL());
  EXPECT_EQ(data()["api-manual-init"], "true");
  EXPECT_EQ(data()["api-is-dedicated"], "");
  EXPECT_EQ(data().count("region"), 0u);
}

TEST_F(RunSequenceTest, UnknownCommandEndsWithStatusThree) {
  RetainEndpoint();
  EXPECT_EQ(Run({"nosuch", "-s"}), 3);
  EXPECT_NE(err_.str().find("No help topic for 'nosuch'"), std::string::npos) << err_.str();
}

TEST_F(RunSequenceTest, UsageReportsEndWithStatusOneAndHelpWithZero) {
  RetainEndpoint();
  EXPECT_EQ(Run({"clusters", "--bogus", "-s"}), 1);
  EXPECT_NE(out_.str().find("Incorrect Usage:"), std::string::npos) << out_.str();
  EXPECT_EQ(Run({"clusters", "--help", "-s"}), 0);
  EXPECT_NE(out_.str().find("clusters"), std::string::npos) << out_.str();
}

TEST_F(RunSequenceTest, ACommandFailureEndsWithStatusOneAndAnEmptyLine) {
  RetainEndpoint();
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(out_.str(), "FAILED\nThe client is not yet configured. Run `cv login`.\n\n\n");
}

TEST_F(RunSequenceTest, ARetainedFailedEndpointFallsBackToTheDefault) {
  RetainEndpoint();
  data()["api-tq-endpoint"] = "api-tq-endpoint";
  ScopedEnv refused("HTTPS_PROXY",
                    ("http://127.0.0.1:" + std::to_string(test::RefusedPort())).c_str());
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(out_.str(), "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  // The default endpoint was tried (and failed), the manual choice stays.
  EXPECT_EQ(data()["api-tq-endpoint"], "api-tq-endpoint");
  EXPECT_EQ(data()["api-manual-init"], "true");
}

TEST_F(RunSequenceTest, ANewLoginForgetsInitAndTheRegion) {
  RetainEndpoint();
  data()["api-cv-endpoint"] = "https://api.elsewhere.example";
  data()["region"] = "us-south";
  ScopedEnv refused("HTTPS_PROXY",
                    ("http://127.0.0.1:" + std::to_string(test::RefusedPort())).c_str());
  EXPECT_EQ(Run({"clusters", "-s"}), 1);
  EXPECT_EQ(data()["api-manual-init"], "false");
  EXPECT_EQ(data().count("region"), 0u);
  EXPECT_EQ(data()["api-cv-endpoint"], context_.api_endpoint);
}

}  // namespace
}  // namespace tq::plugin
