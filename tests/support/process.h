#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tq::test {

/// What to run: a program, its arguments and its environment.
struct ProcessSpec {
  /// Path of the executable; a name without "/" is looked up on PATH.
  std::string program;
  /// Arguments after the program name (argv[1] onwards).
  std::vector<std::string> args;
  /// Variables set in the child on top of this process's environment (replacing any
  /// variable of the same name).
  std::map<std::string, std::string> env;
  /// Variables removed from the child's environment (applied before `env`).
  std::vector<std::string> unset_env;
  /// Text written to the child's standard input, which is then closed; without it the
  /// child's standard input is empty (closed at once).
  std::optional<std::string> stdin_text;
  /// Working directory of the child; empty keeps this process's.
  std::string working_dir;
  /// The child's standard output: captured into `ProcessResult::out` when empty, else this
  /// file opened for writing ("/dev/full", say); "-" starts the child with it closed.
  std::string stdout_file;
  /// When not negative, the child runs as this user and group number (needs root).
  int user = -1;
  /// The child is killed (SIGKILL) when it runs longer than this; a safety net against
  /// hangs, not a measurement.
  int timeout_seconds = 30;
};

/// What a finished child left behind.
struct ProcessResult {
  std::string out;  ///< everything written to standard output
  std::string err;  ///< everything written to standard error
  /// The exit status when the child exited normally, else -1.
  int exit_status = -1;
  /// The signal that ended the child, or 0.
  int signal = 0;
  /// The child's peak resident memory in KiB (0 where it is not known).
  long max_rss_kib = 0;
  /// True when the child was killed because it exceeded `timeout_seconds`.
  bool timed_out = false;
  /// Why the child could not be started (empty when it was).
  std::string start_error;
};

/// Runs `spec` to completion and captures both output streams and the exit status.
/// Standard input, output and error are fed and drained together, so a child that
/// writes a lot before reading does not deadlock. Safe to call while other threads of
/// the test run (nothing but async-signal-safe calls happen between fork and exec).
ProcessResult RunProcess(const ProcessSpec& spec);

/// A child that runs while the test goes on, for a test that acts on it meanwhile: typing,
/// a signal, a look at what it printed so far. Its standard input stays open until
/// `Finish`; its ProcessSpec's `stdin_text` and `stdout_file` are not used. A child still running
/// when the object goes away is killed and waited for.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const ProcessSpec& spec);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  /// Why the child could not be started (empty when it was).
  const std::string& start_error() const { return result_.start_error; }
  /// Reads the child's output until its standard output holds `text`: false when it closed
  /// its output, or the ProcessSpec's time-out passed, first.
  bool AwaitOutput(const std::string& text);
  /// Writes `text` to the child's standard input.
  void Type(const std::string& text);
  /// Sends `signal` to the child.
  void Signal(int signal);
  /// Closes the child's input, reads the rest of its output and waits for its end (killing
  /// it once the ProcessSpec's time-out has passed).
  ProcessResult Finish();

 private:
  // Reads what the child wrote within `wait_ms`; false once both streams are closed.
  bool Read(int wait_ms);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  ProcessResult result_;
};

/// Shorthand: runs `program` with `args` and the extra variables `env`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

}  // namespace tq::test
