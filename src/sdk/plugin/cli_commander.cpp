/*
 * Words the outcome of a child process and provides the shared runner, which passes each call to
 * RunCliProgram with the default output limit.
 */
#include "sdk/plugin/cli_commander.h"

namespace tq::sdk::plugin {

std::string CliResult::Failure() const {
  if (!Started()) return start_error;
  // Tested before the exit status, which stays -1 for a child ended by a signal.
  if (signal != 0) return "signal: " + SignalDescription(signal);
  if (exit_status != 0) return "exit status " + std::to_string(exit_status);
  return "";
}

CliResult DedicatedCorvelCliCommander::CliExec(const std::string& name,
                                               const std::vector<std::string>& args) {
  return RunCliProgram(name, args);
}

CliCommander& DefaultCliCommander() {
  static DedicatedCorvelCliCommander commander;
  return commander;
}

}  // namespace tq::sdk::plugin
