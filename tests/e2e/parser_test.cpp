// The command line as the parser sees it, against a loopback stand-in for the service's
// configuration resource (all the run sequence needs before a command).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tq {
namespace {

class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/v1/config", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    server_.Start();
    home_ = test::MakeTempDir("tq-parser");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  test::ProcessResult Run(const std::vector<std::string>& args) {
    test::ProcessSpec spec;
    spec.program = std::string(std::getenv("TQ_BINARY_DIR")) + "/tessaro";
    spec.args = args;
    std::string refused = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
    // A previous `init` chose the loopback endpoint; no repository answers.
    spec.env = {{"CORVEL_HOME", home_.string()},
                {"CORVEL_COLOR", "false"},
                {"api-manual-init", "true"},
                {"api-tq-endpoint", server_.URL()},
                {"TQ_PLUGIN_REPOSITORY_URL", refused}};
    spec.unset_env = {"CORVEL_TRACE", "api-cv-endpoint"};
    return test::RunProcess(spec);
  }

  test::HTTPServer server_;
  std::filesystem::path home_;
};

TEST_F(Parser, UnknownCommandEndsWithStatusThree) {
  test::ProcessResult r = Run({"no-such-command", "-s"});
  EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("No help topic for 'no-such-command'"), std::string::npos) << r.err;
}

TEST_F(Parser, IncorrectUsageIsReportedWithStatusZero) {
  test::ProcessResult r = Run({"clusters", "--no-such-flag", "-s"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("Incorrect Usage:", 0), 0u) << r.out;
}

TEST_F(Parser, EmptyCommandLinePrintsTheApplicationHelp) {
  test::ProcessResult r = Run({});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("corvel tq"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tq
