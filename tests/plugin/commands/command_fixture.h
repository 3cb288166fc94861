// Runs command lines in-process, through the real catalogue and parser, with captured
// output and a fake transport that fails the test on any request without a stub.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/commands/cli_app.h"
#include "plugin/commands/factory.h"
#include "sdk/cli/app.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::test {

class CommandTest : public ::testing::Test {
 protected:
  /// The service as the commands' base URL names it.
  static constexpr const char* kService = "https://tq.test";

  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    context.account.GUID = "acc-1";
    context.iam_token = "Bearer not-a-jwt";
    context.fake_config()->data["api-is-dedicated"] = "false";
    context.fake_config()->data["api-tq-endpoint"] = kService;
  }

  struct Result {
    std::string out;
    std::string err;
    bool failed = false;  ///< ended through a failure helper
    int status = 0;       ///< the exit status the stop carries, when it failed
  };

  /// Runs the command line `args` (command name first) with `input` as the user's typing.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    plugin::commands::Factory factory{*ui, context};
    factory.now = [this] { return now; };
    factory.steady = [this] { return steady_now; };
    factory.pause = [this](std::chrono::milliseconds duration) {
      pauses.push_back(duration);
      steady_now += duration;
      return !on_pause || on_pause();
    };
    factory.terminal = terminal;
    factory.http = &http;
    factory.commander = commander;
    factory.result = result;
    sdk::cli::App app = plugin::commands::GetCLIApp(factory);
    std::vector<std::string> line{"kube"};
    line.insert(line.end(), args.begin(), args.end());
    Result result;
    try {
      sdk::cli::RunApp(app, line, out, err);
    } catch (const sdk::plugin::CommandStop& stop) {
      result.failed = true;
      result.status = ExitStatus(stop.outcome);
    }
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  FakeContext context;
  FakeHTTP http;
  /// The host-CLI runner the commands get; null is the real one.
  sdk::plugin::CliCommander* commander = nullptr;
  /// Where the commands write the line a shell evaluates; null: the UI.
  std::ostream* result = nullptr;
  std::chrono::system_clock::time_point now =
      std::chrono::sys_days{std::chrono::year{2017} / 8 / 1} + std::chrono::hours(12);
  /// The clock of waits, moved on only by their pauses, which are recorded in order.
  std::chrono::steady_clock::time_point steady_now{};
  std::vector<std::chrono::milliseconds> pauses;
  /// Called after each pause of a wait; false interrupts the wait. Unset: never.
  std::function<bool()> on_pause;
  /// Whether the commands' output counts as a terminal.
  bool terminal = false;

 private:
  // Settings keys double as environment overrides; the test's own values must win.
  ScopedEnv no_dedicated_{"api-is-dedicated", nullptr};
  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_version_{"api-version", nullptr};
};

}  // namespace tq::test
