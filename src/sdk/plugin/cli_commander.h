// Runs a program found on PATH as a child process and collects what it wrote: how the
// plug-in drives the host CLI for the service keys of a dedicated account.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tq::sdk::plugin {

/// How much of each output stream of a child is kept; the rest is read and dropped, so a
/// runaway child can neither block on a full pipe nor fill the memory.
inline constexpr size_t kMaxCliOutput = size_t{4} << 20;

/// How a child process ended and what it wrote.
struct CliResult {
  /// Why the program could not be started, in the platform's words; empty when it was.
  std::string start_error;
  /// The exit status when the child exited, else -1.
  int exit_status = -1;
  /// The signal that ended the child, or 0.
  int signal = 0;
  std::string out;
  std::string err;
  /// True when either stream wrote more than was kept.
  bool truncated = false;

  bool Started() const { return start_error.empty(); }
  /// Started and exited with status 0.
  bool Succeeded() const { return Started() && signal == 0 && exit_status == 0; }
  /// Why it did not succeed ("exit status 1", the start error, ...); "" when it did.
  std::string Failure() const;
};

/// Runs host-CLI programs. The commands use one through a pointer so tests can put a fake
/// in place of the real runner.
class CliCommander {
 public:
  virtual ~CliCommander() = default;
  /// Runs `name` with `args` to its end and returns what it left.
  virtual CliResult CliExec(const std::string& name, const std::vector<std::string>& args) = 0;
};

/// The real runner: `RunCliProgram`.
class DedicatedCorvelCliCommander : public CliCommander {
 public:
  CliResult CliExec(const std::string& name, const std::vector<std::string>& args) override;
};

/// The process-wide real runner.
CliCommander& DefaultCliCommander();

/// Starts the program `name` (looked up on PATH) with `args` as its argument vector, never
/// through a shell. Its standard input is /dev/null and it inherits no other descriptor of
/// this process. Both output streams are read together until the child closes them, at
/// most `limit` bytes of each kept; the child is always waited for.
CliResult RunCliProgram(const std::string& name, const std::vector<std::string>& args,
                        size_t limit = kMaxCliOutput);

/// The system's name for the signal number `signal`.
std::string SignalDescription(int signal);

}  // namespace tq::sdk::plugin
