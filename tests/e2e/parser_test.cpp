// The command line as the parser sees it, against a loopback stand-in for the service's
// configuration resource (all the run sequence needs before a command).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/emulator_process.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tq {
namespace {

class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/v1/config", [this](const httplib::Request&, httplib::Response& res) {
      ++checks_;
      res.set_content("{}", "application/json");
    });
    server_.Start();
    home_ = test::MakeTempDir("tq-parser");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  // `endpoint` empty: the stand-in.
  test::ProcessResult Run(const std::vector<std::string>& args, std::string endpoint = "") {
    test::ProcessSpec spec;
    spec.program = std::string(std::getenv("TQ_BINARY_DIR")) + "/tessaro";
    spec.args = args;
    std::string refused = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
    if (endpoint.empty()) endpoint = server_.URL();
    // A previous `init` chose the loopback endpoint; no repository answers.
    spec.env = {{"CORVEL_HOME", home_.string()},     {"CORVEL_COLOR", "false"},
                {"api-manual-init", "true"},         {"api-tq-endpoint", endpoint},
                {"TQ_PRODUCTION_ENDPOINT", refused}, {"TQ_PLUGIN_REPOSITORY_URL", refused}};
    spec.unset_env = {"CORVEL_TRACE", "api-cv-endpoint"};
    return test::RunProcess(spec);
  }

  test::HTTPServer server_;
  std::atomic<int> checks_ = 0;  // endpoint checks the stand-in answered
  std::filesystem::path home_;
};

TEST_F(Parser, UnknownCommandEndsWithStatusThree) {
  // The message goes to the error stream, unlike the usage error below.
  test::ProcessResult r = Run({"no-such-command", "-s"});
  EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("No help topic for 'no-such-command'"), std::string::npos) << r.err;
}

// A script must see the report as the failure it is.
TEST_F(Parser, IncorrectUsageIsReportedWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"clusters", "--no-such-flag", "-s"}, "flag provided but not defined: -no-such-flag"},
      {{"cluster-rm", "--bogus", "c1"}, "flag provided but not defined: -bogus"},
      {{"cluster-create", "-s", "--workers"}, "flag needs an argument: -workers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    test::ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("Incorrect Usage: " + c.reason + "\n\nNAME:\n", 0), 0u) << r.out;
  }
  EXPECT_EQ(Run({"clusters", "--help", "-s"}).exit_status, 0);
}

TEST_F(Parser, EmptyCommandLinePrintsTheApplicationHelp) {
  test::ProcessResult r = Run({});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("corvel tq"), std::string::npos) << r.out;
}

// Lines that mix flags and positional arguments, against the emulator: each reaches the
// service with the arguments in the order typed.
// Lines that only ask for help, or that the parser refuses, need no service: where it
// cannot be reached they print what they print where it answers, and check no endpoint.
TEST_F(Parser, HelpUsageReportsAndUnknownNamesNeedNoService) {
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"help"},
           {"-h"},
           {"help", "cluster-config"},
           {"cluster-config", "-h"},
           {"cluster-config", "c1", "--help"},
           {"help", "no-such-command"},
           {"clusters", "--no-such-flag"},
           {"cluster-get", "--json=maybe", "c1"},
           {"no-such-command", "c1"},
       }) {
    const std::string line = args[0] + (args.size() > 1 ? " " + args[1] : "");
    test::ProcessResult away = Run(args, unreachable);
    test::ProcessResult here = Run(args);
    EXPECT_EQ(away.out, here.out) << line;
    EXPECT_EQ(away.err, here.err) << line;
    EXPECT_EQ(away.exit_status, here.exit_status) << line;
    EXPECT_EQ(here.out.find("FAILED"), std::string::npos) << line << "\n" << here.out;
    EXPECT_FALSE(here.out.empty() && here.err.empty()) << line;
  }
  EXPECT_EQ(checks_, 0);
  EXPECT_EQ(
      Run({"help", "cluster-config"}, unreachable).out.rfind("NAME:\n    cluster-config - ", 0),
      0u);

  // A command that talks to the service still checks the endpoint first.
  test::ProcessResult r = Run({"clusters", "-s"}, unreachable);
  EXPECT_EQ(r.out, "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Run({"clusters", "-s"}).exit_status, 1);  // the stand-in has no clusters
  EXPECT_EQ(checks_, 1);
}

TEST(MixedLines, SendTheRequestsOfTheArgumentsAsTyped) {
  test::EmulatorSession session;
  ASSERT_EQ(session.Start(), "");
  ASSERT_EQ(session.Login(), "");
  ASSERT_EQ(
      session.emulator().Control("POST", "seed", Json{{"clusters", 1}, {"workers", 2}}).status,
      201);
  const std::string c = test::kCluster;
  Json workers = Json::parse(session.Run({"workers", c, "--json"}).out, nullptr, false);
  ASSERT_TRUE(workers.is_array() && workers.size() == 2) << workers.dump();
  const std::string w1 = workers[0]["id"], w2 = workers[1]["id"];
  const std::string reboot = "PUT /v1/clusters/" + c + "/workers/";
  const std::string soft = R"( {"action":"os_reboot"})", hard = R"( {"action":"power_cycle"})";
  const std::string logging = "PUT /v1/logging/" + c + "/loggingconfig/namespaces/kube-system " +
                              R"({"namespace":"kube-system","loggingType":"syslog",)" +
                              R"("remoteLogServer":"logs.example","remoteLogPort":)";

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> requests;  // below /v1/clusters and /v1/logging
  } cases[] = {
      // A switch between the positional arguments takes none of them.
      {{"worker-reboot", c, "-f", w1}, {reboot + w1 + soft}},
      {{"worker-reboot", c, "--hard", w1, "-f", w2}, {reboot + w1 + hard, reboot + w2 + hard}},
      {{"worker-reboot", c, "-f", w2, w1}, {reboot + w2 + soft, reboot + w1 + soft}},
      // What worked before still works: flags first, flags last, "--".
      {{"worker-reboot", "-f", c, w1}, {reboot + w1 + soft}},
      {{"worker-reboot", c, w1, "-f=true"}, {reboot + w1 + soft}},
      {{"worker-reboot", "-f", c, "--", w1}, {reboot + w1 + soft}},
      {{"cluster-get", c, "--showResources", "-s"},
       {"GET /v1/clusters/" + c + "?showResources=true"}},
      {{"cluster-get", "--json", c}, {"GET /v1/clusters/" + c + "?showResources=false"}},
      {{"cluster-subnet-create", c, "-s", "16", "2234940"},
       {"POST /v1/clusters/" + c + "/vlans/2234940?size=16"}},
      {{"cluster-subnet-create", "-s", c, "16", "2234940"},
       {"POST /v1/clusters/" + c + "/vlans/2234940?size=16"}},
      // A text or integer flag takes the next word wherever it stands.
      {{"logging-config-create", "--hostname=logs.example", c, "-n", "kube-system", "--type",
        "syslog"},
       {logging + R"(514,"logSource":"namespaces"})"}},
      {{"logging-config-create", c, "--port", "601", "--namespace", "kube-system", "--type",
        "syslog", "--hostname", "logs.example"},
       {logging + R"(601,"logSource":"namespaces"})"}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(session.emulator().Control("DELETE", "requests").status, 204);
    test::ProcessResult r = session.Run(k.args);
    std::string line;
    for (const std::string& a : k.args) line += a + " ";
    EXPECT_EQ(r.exit_status, 0) << line << "\n" << r.out << r.err;
    std::vector<std::string> sent = session.emulator().RequestLines("/v1/clusters");
    for (const std::string& more : session.emulator().RequestLines("/v1/logging"))
      sent.push_back(more);
    EXPECT_EQ(sent, k.requests) << line;
  }

  // A word that looks like a flag after a positional argument is a flag, unless "--" came
  // before it; an unknown one is reported and nothing is sent.
  ASSERT_EQ(session.emulator().Control("DELETE", "requests").status, 204);
  test::ProcessResult r = session.Run({"worker-reboot", c, w1, "--bogus"});
  EXPECT_EQ(r.out.rfind("Incorrect Usage: flag provided but not defined: -bogus\n\n", 0), 0u)
      << r.out;
  EXPECT_EQ(session.emulator().RequestLines("/v1/clusters"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tq
