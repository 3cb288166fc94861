// What every command gets from outside itself, so a command runs the same in the
// executable and in a test with captured output and a fake transport.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/plugin/cli_commander.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

struct Factory {
  sdk::terminal::UI& ui;
  sdk::plugin::PluginContext& context;
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  /// The clock of a wait (`--wait`), which only moves forward.
  std::function<std::chrono::steady_clock::time_point()> steady = [] {
    return std::chrono::steady_clock::now();
  };
  /// Pauses a wait for the duration; false when the user interrupted it. Null: the
  /// platform's, with SIGINT and SIGTERM caught for as long as the wait lasts.
  std::function<bool(std::chrono::milliseconds)> pause = nullptr;
  /// Whether the output is a terminal, where a wait rewrites one line in place.
  bool terminal = false;
  /// The client every exchange goes through: the service, the endpoint check, the
  /// messages, the repository listing and the token services. Not owned, must be set.
  sdk::rest::HTTPClient* http = nullptr;
  /// Runs the host CLI for dedicated accounts; null is the real runner. Not owned.
  sdk::plugin::CliCommander* commander = nullptr;
  /// Where the one line a shell evaluates goes (the `--export` line of cluster-config) when
  /// everything else goes to the error stream; null: through the UI like all output. Not
  /// owned.
  std::ostream* result = nullptr;

  /// `GetOstrelEndpoint` over this factory's context and transport.
  resources::OstrelEndpoint Endpoint(const std::string& user = "", const std::string& key = "");
};

}  // namespace tq::plugin::commands
