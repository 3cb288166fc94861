// Transient failures of the service ridden out by the executable, and the failures that
// are not tried again: what the user sees and how many requests the service got.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

const std::string k503Failure =
    "FAILED\nError response from server. Status code: 503; message: Service Unavailable\n\n\n";

class Retries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    dir_ = MakeTempDir("tq-retries");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Queues `answer` (a canned answer of the control API) for `method` on `path`.
  void Answer(const std::string& method, const std::string& path, Json answer) {
    answer["method"] = method;
    answer["path"] = path;
    ControlAnswer a = session_.emulator().Control("POST", "answers", answer);
    ASSERT_EQ(a.status, 201) << a.body;
  }

  // How many `method` requests for `path` the service received since the last call.
  int Received(const std::string& method, const std::string& path) {
    Json list = session_.emulator().Control("GET", "requests?path=" + path).json()["requests"];
    session_.emulator().Control("DELETE", "requests");
    int n = 0;
    for (const Json& r : list) n += r["method"] == method;
    return n;
  }

  // Runs with the trace in a file of its own, returned in `trace`.
  ProcessResult Run(const std::vector<std::string>& args, std::string* trace,
                    std::map<std::string, std::string> env = {}) {
    const std::string path = dir_ + "/trace-" + std::to_string(++runs_) + ".log";
    env["CORVEL_TRACE"] = path;
    ProcessResult r = session_.Run(args, env);
    *trace = test::ReadFile(path);
    return r;
  }

  // The lines of `trace` that announce a retry.
  static std::string RetryLines(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) {
      if (line.rfind("Retrying ", 0) == 0) out += line + "\n";
    }
    return out;
  }

  EmulatorSession session_;
  std::string dir_;
  int runs_ = 0;
};

// A connection that ends without an answer is tried on the first exchange of the command
// (the endpoint check): on a reused connection libcurl itself makes a second attempt.
TEST_F(Retries, TransientFaultsOfAGetAreRiddenOut) {
  std::string trace;
  ProcessResult plain = Run({"clusters"}, &trace);
  ASSERT_EQ(plain.exit_status, 0) << plain.out;
  ASSERT_EQ(Received("GET", "/v1/clusters"), 1);
  struct Case {
    std::string name;
    std::string path;
    Json answer;
    std::string cause;  // as the trace names it
  };
  for (const Case& c : std::vector<Case>{
           {"503", "/v1/clusters", Json{{"status", 503}, {"body", "Service Unavailable"}},
            "after 503 Service Unavailable (attempt 2 of 3)"},
           {"429 with Retry-After: 1", "/v1/clusters",
            Json{{"status", 429}, {"headers", {{"Retry-After", "1"}}}},
            "in 1.0s after 429 Too Many Requests (attempt 2 of 3)"},
           {"reset", "/v1/config", Json{{"fault", "reset"}},
            "Connection reset by peer (attempt 2 of 3)"},
           {"closed", "/v1/config", Json{{"fault", "close"}},
            "Empty reply from server (attempt 2 of 3)"},
       }) {
    SCOPED_TRACE(c.name);
    Answer("GET", c.path, c.answer);
    ProcessResult r = Run({"clusters"}, &trace);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(Received("GET", c.path), 2);
    std::string lines = RetryLines(trace);
    EXPECT_EQ(lines.rfind("Retrying GET " + c.path + " in ", 0), 0u) << lines;
    EXPECT_NE(lines.find(c.cause), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  }
}

// Nothing listens on the endpoint's port at first; the relay to the service opens once the
// trace says the first attempt failed.
TEST_F(Retries, ARefusedConnectionIsRiddenOut) {
  std::string trace;
  ProcessResult plain = Run({"clusters"}, &trace);
  ASSERT_EQ(plain.exit_status, 0) << plain.out;
  const int emulator_port =
      std::stoi(session_.emulator().url().substr(session_.emulator().url().rfind(':') + 1));
  LateRelay relay(emulator_port);
  Json settings = EmulatorSession::ReadJSONFile(session_.PluginConfigPath());
  settings["api-tq-endpoint"] = "http://127.0.0.1:" + std::to_string(relay.port());
  EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  Received("GET", "/v1/config");

  const std::string path = dir_ + "/refused.log";
  ProcessResult r;
  // More attempts than usual, so that a watcher that comes late still finds one to serve.
  std::thread run([&] {
    r = session_.Run({"clusters"}, {{"CORVEL_TRACE", path}, {"CORVEL_TQ_RETRIES", "5"}});
  });
  // Bounded: the command gives up within its retries anyway.
  for (int i = 0; i < 20000; ++i) {
    if (test::ReadFile(path).find("Retrying GET /v1/config") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  relay.Open();
  run.join();
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(RetryLines(test::ReadFile(path)).find("Couldn't connect to server (attempt 2 of 6)"),
            std::string::npos)
      << test::ReadFile(path);
  // Refused attempts never reach the service.
  EXPECT_EQ(Received("GET", "/v1/config"), 1);
}

TEST_F(Retries, FailuresThatStandEndAsToday) {
  std::string trace;
  // Three in a row: the last answer fails the command with the text of one.
  Answer("GET", "/v1/clusters",
         Json{{"status", 503},
              {"body", "Service Unavailable"},
              {"headers", {{"Retry-After", "0"}}},
              {"times", 3}});
  ProcessResult r = Run({"clusters"}, &trace);
  EXPECT_EQ(r.out, k503Failure);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Received("GET", "/v1/clusters"), 3);
  EXPECT_EQ(RetryLines(trace),
            "Retrying GET /v1/clusters in 0.0s after 503 Service Unavailable (attempt 2 of 3)\n"
            "Retrying GET /v1/clusters in 0.0s after 503 Service Unavailable (attempt 3 of 3)\n");

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method, path;
    Json answer;
    std::map<std::string, std::string> env;
  };
  for (const Case& c : std::vector<Case>{
           {"a POST",
            {"cluster-create", "--name", "c1"},
            "POST",
            "/v1/clusters",
            Json{{"status", 503}, {"body", "Service Unavailable"}},
            {}},
           {"Retry-After: 60",
            {"clusters"},
            "GET",
            "/v1/clusters",
            Json{{"status", 503},
                 {"body", "Service Unavailable"},
                 {"headers", {{"Retry-After", "60"}}}},
            {}},
           {"CORVEL_TQ_RETRIES=0",
            {"clusters"},
            "GET",
            "/v1/clusters",
            Json{{"status", 503}, {"body", "Service Unavailable"}},
            {{"CORVEL_TQ_RETRIES", "0"}}},
       }) {
    SCOPED_TRACE(c.name);
    Answer(c.method, c.path, c.answer);
    r = Run(c.args, &trace, c.env);
    EXPECT_NE(r.out.find(k503Failure), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(Received(c.method, c.path), 1);
    EXPECT_EQ(RetryLines(trace), "");
  }
}

TEST_F(Retries, TheEndpointCheckRidesOutA503AndKeepsTheEndpoint) {
  const std::string url = session_.emulator().url();
  Json before = EmulatorSession::ReadJSONFile(session_.PluginConfigPath())["api-tq-endpoint"];
  Answer("GET", "/v1/config", Json{{"status", 503}, {"headers", {{"Retry-After", "0"}}}});
  std::string trace;
  ProcessResult r = Run({"clusters"}, &trace);
  EXPECT_EQ(r.out, kEmptyListing);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Received("GET", "/v1/config"), 2);
  EXPECT_EQ(EmulatorSession::ReadJSONFile(session_.PluginConfigPath())["api-tq-endpoint"], before);
}

TEST_F(Retries, ASlowAnswerIsNotTriedAgain) {
  Answer("GET", "/v1/clusters", Json{{"delayMs", 2500}});
  std::string trace;
  ProcessResult r = Run({"clusters"}, &trace, {{"CORVEL_TQ_TIMEOUT", "1"}});
  EXPECT_EQ(r.out.rfind(
                "FAILED\nunable to connect to " + session_.emulator().url() + "/v1/clusters\n", 0),
            0u)
      << r.out;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Received("GET", "/v1/clusters"), 1);
  EXPECT_EQ(RetryLines(trace), "");
}

}  // namespace
}  // namespace tq::test
