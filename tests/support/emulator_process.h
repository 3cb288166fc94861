// End-to-end support: a `tessaro-emulator` child process, a temporary host home logged in
// to it, and runs of the built `tessaro` executable against it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/encoding/json.h"
#include "tests/support/process.h"

namespace tq::test {

/// The answer of one control-API call.
struct ControlAnswer {
  int status = 0;  ///< 0 when the emulator could not be reached
  std::string body;
  /// The body as JSON (null when it is not JSON).
  Json json() const;
};

/// A running `tessaro-emulator --port 0 --quiet --ready-delay 0` (with `--tls` when asked),
/// stopped when the object goes away.
class EmulatorProcess {
 public:
  EmulatorProcess() = default;
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;
  ~EmulatorProcess() { Stop(); }

  /// Starts the emulator from "$TQ_BINARY_DIR/tessaro-emulator" with its certificates in
  /// `cert_dir` and the extra options; returns "" or why it could not start.
  std::string Start(bool tls, const std::string& cert_dir,
                    const std::vector<std::string>& extra = {});
  /// Ends the emulator (SIGTERM, then SIGKILL after two seconds) and waits for it.
  void Stop();

  /// The URL printed on its first line, e.g. "http://127.0.0.1:41234".
  const std::string& url() const { return url_; }
  /// The test CA file for an HTTPS emulator, else "".
  const std::string& ca_file() const { return ca_file_; }

  /// A control-API call: `method` on "/_emulator/" + `path` with a JSON body (none when
  /// null).
  ControlAnswer Control(const std::string& method, const std::string& path,
                        const Json& body = nullptr) const;
  /// "METHOD target body" (without " body" when it is empty) of each request the service
  /// received whose target begins with `prefix`, in the order received.
  std::vector<std::string> RequestLines(const std::string& prefix) const;
  /// A plain GET of `target` (path and query) with the headers; for tests that look at
  /// the service as a client.
  ControlAnswer Get(const std::string& target,
                    const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

 private:
  int pid_ = -1;
  int out_fd_ = -1;
  std::string url_;
  std::string ca_file_;
};

/// A temporary host home, an emulator and runs of `tessaro` against them. Everything is
/// removed when the object goes away.
class EmulatorSession {
 public:
  EmulatorSession();
  ~EmulatorSession();
  EmulatorSession(const EmulatorSession&) = delete;
  EmulatorSession& operator=(const EmulatorSession&) = delete;

  /// Starts the emulator; returns "" or why it failed.
  std::string Start(bool tls = false, const std::vector<std::string>& extra = {});
  /// Runs the emulator's login helper for the home, with its extra options (for example
  /// "--no-plugin-settings"); returns "" or its error output.
  std::string Login(const std::vector<std::string>& extra = {});

  /// Runs `tessaro` with CORVEL_HOME set to the home, CORVEL_COLOR=false, LANG=C, the
  /// repository listing at the emulator, the test CA trusted for HTTPS, no trace, and
  /// `env` on top; `input` is the user's typing (none: standard input is empty).
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {},
                    const std::optional<std::string>& input = std::nullopt) const;
  /// What `Run` runs, for a test that changes more of it.
  ProcessSpec RunSpec(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      const std::optional<std::string>& input = std::nullopt) const;
  /// `Run` with `program` (a path, or a name on PATH such as a shell that runs `tessaro`
  /// itself, found in TQ=BuiltProgram("tessaro")) in place of `tessaro`, in `working_dir`
  /// when not empty, killed after `timeout_seconds`.
  ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {},
                           const std::string& working_dir = "", int timeout_seconds = 30) const;

  /// Makes `Run` start `command` with the path of `tessaro` and its arguments appended
  /// (for example "unshare -m sh -c SCRIPT sh"); empty runs `tessaro` itself.
  void RunInside(std::vector<std::string> command) { wrapper_ = std::move(command); }

  /// A control-API call the test needs to succeed: an answer of 300 or more fails the test,
  /// naming the call and the answer. Returns the answer's status.
  int Control(const std::string& method, const std::string& path, const Json& body = nullptr) const;

  /// The emulator.
  EmulatorProcess& emulator() { return emulator_; }
  const EmulatorProcess& emulator() const { return emulator_; }
  /// The temporary home (CORVEL_HOME).
  const std::string& home() const { return home_; }
  /// The host's main configuration file.
  std::string HostConfigPath() const { return home_ + "/.corvel/config.json"; }
  /// The host's ".cf" configuration file.
  std::string CFConfigPath() const { return home_ + "/.corvel/.cf/config.json"; }
  /// The plug-in's settings file.
  std::string PluginConfigPath() const { return home_ + "/.corvel/plugins/tessaro/config.json"; }

  /// Points the login at the staging platform's API, as far as the plug-in can tell (the
  /// host's target and the plug-in's setting): region-set then keeps the endpoint.
  void OnStaging() const;

  /// A JSON file as an object (null when missing or unreadable).
  static Json ReadJSONFile(const std::string& path);
  /// Replaces a JSON file with `value`, indented.
  static void WriteJSONFile(const std::string& path, const Json& value);

 private:
  // The run of `program` with the session's environment and `env` on top.
  ProcessSpec Spec(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) const;

  std::string dir_;   // everything temporary lives here
  std::string home_;  // dir_/home
  EmulatorProcess emulator_;
  std::vector<std::string> wrapper_;
};

/// "$TQ_BINARY_DIR/" + `name`.
std::string BuiltProgram(const std::string& name);

/// What `clusters` prints when there is none.
inline constexpr char kEmptyListing[] =
    "OK\nName   ID   State   Created   Workers   Datacenter   Version   \n";
/// The first cluster the emulator seeds.
inline constexpr char kCluster[] = "cluster-00001";
/// The staging API endpoint the host's region settings name.
inline constexpr char kStagingAPI[] = "https://api.stage1.cloud.nuvari.com";

/// `out` with each elapsed time of a wait ("(2m10s)", "after 45s") written "(T)" and "after
/// T": they differ from run to run.
std::string WithoutElapsedTimes(const std::string& out);

/// True when the run failed with "Incorrect Usage." and the command's help, after the
/// text `before`.
inline bool IsUsage(const ProcessResult& r, const std::string& before = "") {
  return r.out.rfind(before + "FAILED\nIncorrect Usage.\n\nNAME:\n", 0) == 0 && r.exit_status == 1;
}

}  // namespace tq::test
