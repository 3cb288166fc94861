// The cross-built tessaro.exe under Wine, against the native emulator: every command prints
// what the Linux executable prints, with paths in Windows form, and the Windows-only rules
// (the SET line, the home directory from HOMEDRIVE/HOMEPATH/USERPROFILE) hold on the real
// executable.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// A Linux path as Wine shows it on its Z: drive.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// Runs a Windows program under Wine. Under load Wine now and then fails to start one at all:
// it ends at once with a failure status and no output, where every run of these programs
// writes something. That is no result of the test, so the test's output says so and the start
// is tried once more.
ProcessResult RunUnderWine(const ProcessSpec& spec) {
  ProcessResult r = RunProcess(spec);
  if (r.exit_status != 0 && !r.timed_out && r.signal == 0 && r.out.empty() && r.err.empty() &&
      r.start_error.empty()) {
    std::cout << "Wine did not start " << spec.args.at(0) << " (status " << r.exit_status
              << ", no output); starting it once more" << std::endl;
    r = RunProcess(spec);
  }
  return r;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A terminal's text without its control sequences (Wine's console draws every character
// with some) and carriage returns; a move of the cursor to the right is the blanks it
// passes over.
std::string Plain(const std::string& screen) {
  std::string out;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      size_t start = i += 2;
      while (i < screen.size() && (screen[i] < 0x40 || screen[i] > 0x7e)) ++i;
      if (i < screen.size() && screen[i] == 'C') {
        int count = std::atoi(screen.substr(start, i - start).c_str());
        out.append(count > 0 ? count : 1, ' ');
      }
    } else if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == ']') {
      while (i < screen.size() && screen[i] != '\a') ++i;
    } else if (screen[i] != '\r') {
      out += screen[i];
    }
  }
  return out;
}

struct TerminalResult {
  std::string screen;  // everything written to the terminal, `Plain`
  int exit_status = -1;
};

// Runs `spec` with a terminal of its own as its standard streams (Wine gives a program a
// console only then) and, once `prompt` shows on it, types `typed`.
TerminalResult RunInTerminal(const ProcessSpec& spec, const std::string& prompt,
                             const std::string& typed) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool dropped = spec.env.count(name) > 0;
    for (const std::string& unset : spec.unset_env) dropped = dropped || unset == name;
    if (!dropped) env.push_back(entry);
  }
  for (const auto& [name, value] : spec.env) env.push_back(name + "=" + value);
  std::vector<std::string> args = {spec.program};
  args.insert(args.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  TerminalResult result;
  struct winsize size {};
  size.ws_row = 50;
  size.ws_col = 250;
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    // Wine's console takes Enter from a terminal only in raw mode.
    struct termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::string screen;
  bool typed_yet = prompt.empty();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (!typed_yet && Plain(screen).find(prompt) != std::string::npos) {
      typed_yet = write(terminal, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    }
    struct pollfd p = {terminal, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // EIO: the program and its children have closed the terminal
    screen.append(chunk, static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  result.screen = Plain(screen);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

// Runs `tessaro` natively and `tessaro.exe` under Wine against one emulator and one home, so
// a test can compare the two runs of one command (and both read what the other wrote).
class WindowsExecutable : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }

  void Start(bool tls) {
    ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    ASSERT_EQ(session_.Start(tls), "");
    ASSERT_EQ(session_.Login(), "");
  }

  // Seeds clusters created long ago, so "Created" reads the same in two runs.
  void Seed(const Json& what) {
    ASSERT_EQ(session_.emulator().Control("POST", "seed", what).status, 201);
    for (int i = 1; i <= what["clusters"].get<int>(); ++i) {
      char name[32];
      snprintf(name, sizeof name, "clusters/cluster-%05d", i);
      ASSERT_EQ(session_.emulator()
                    .Control("PATCH", name, Json{{"createdDate", "2020-01-01T00:00:00+0000"}})
                    .status,
                200);
    }
  }

  // The run of tessaro.exe with the session's environment, CORVEL_HOME as a Windows path
  // and `env` on top ("" removes a variable).
  ProcessResult RunWindows(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {},
                           const std::optional<std::string>& input = std::nullopt) const {
    return RunUnderWine(WindowsSpec(args, env, input));
  }

  // tessaro.exe `command`, started by cmd after its `assignments` ("NAME=value"): Wine gives
  // every program its own HOMEDRIVE, HOMEPATH and USERPROFILE, whatever the caller's are.
  ProcessResult RunWindowsAfter(const std::vector<std::string>& assignments,
                                const std::string& command) const {
    std::string line;
    for (const std::string& assignment : assignments) line += "set " + assignment + "&& ";
    ProcessSpec spec = WindowsSpec({}, {{"CORVEL_HOME", ""}});
    spec.args = {"cmd", "/c", line + WindowsPath(exe_) + " " + command};
    return RunUnderWine(spec);
  }

  ProcessSpec WindowsSpec(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::optional<std::string>& input = std::nullopt) const {
    ProcessSpec spec = session_.RunSpec(args, {}, input);
    spec.args.insert(spec.args.begin(), exe_);
    spec.program = wine_;
    spec.env["CORVEL_HOME"] = WindowsPath(session_.home());
    if (spec.env.count("SSL_CERT_FILE"))
      spec.env["SSL_CERT_FILE"] = WindowsPath(spec.env["SSL_CERT_FILE"]);
    spec.env["WINEDEBUG"] = "-all";
    if (Variable("WINEPREFIX").empty()) spec.env["WINEPREFIX"] = TQ_WINE_PREFIX;
    // Wine runs Windows programs with the Unix environment, SHELL included; a Windows
    // console has none.
    spec.unset_env.push_back("SHELL");
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        spec.env.erase(name);
        spec.unset_env.push_back(name);
      } else {
        spec.env[name] = value;
      }
    }
    spec.timeout_seconds = 60;
    return spec;
  }

  // The Linux run of `args` with every path below the home in Windows form.
  ProcessResult RunLinuxAsWindows(const std::vector<std::string>& args,
                                  const std::optional<std::string>& input = std::nullopt) const {
    ProcessResult r = session_.Run(args, {}, input);
    r.out = Translated(r.out);
    r.err = Translated(r.err);
    return r;
  }

  // Every failure from the service has its own incident ID.
  static std::string WithoutIncidentIDs(std::string text) {
    const std::string label = "Incident ID: ";
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
      size_t end = text.find('\n', at);
      text.replace(at + label.size(), end == std::string::npos ? end : end - at - label.size(),
                   "*");
    }
    return text;
  }

  std::string Translated(std::string text) const {
    const std::string& home = session_.home();
    for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 1)) {
      size_t end = text.find_first_of(" \n\"'", at);
      if (end == std::string::npos) end = text.size();
      text.replace(at, end - at, WindowsPath(text.substr(at, end - at)));
    }
    return text;
  }

  // Runs `args` in both sessions and expects the same output and status.
  void ExpectSame(const std::vector<std::string>& args,
                  const std::optional<std::string>& input = std::nullopt) {
    ProcessResult expected = RunLinuxAsWindows(args, input);
    ProcessResult r = RunWindows(args, {}, input);
    std::string what = args.empty() ? "" : args[0];
    EXPECT_EQ(WithoutIncidentIDs(r.out), WithoutIncidentIDs(expected.out)) << what;
    EXPECT_EQ(WithoutIncidentIDs(r.err), WithoutIncidentIDs(expected.err)) << what;
    EXPECT_EQ(r.exit_status, expected.exit_status) << what << r.start_error;
  }

  // Where cluster-config stores the first cluster's configuration.
  std::string KubeConfigFile() const {
    return session_.home() + "/.corvel/plugins/tessaro/clusters/" + kCluster +
           "/kube-config-dal10-" + kCluster + ".yml";
  }

  std::string exe_ = TQ_WINDOWS_EXE;
  std::string wine_ = Variable("TQ_WINE").empty() ? "/usr/lib/wine/wine64" : Variable("TQ_WINE");
  EmulatorSession session_;
};

TEST_F(WindowsExecutable, AnswersSendMetadataWithTheLinuxDocument) {
  ProcessResult r = RunWindows({"SendMetadata"});
  EXPECT_EQ(r.out, session_.Run({"SendMetadata"}).out);
  EXPECT_EQ(r.exit_status, 0) << r.err << r.start_error;
  EXPECT_FALSE(r.out.empty());
}

TEST_F(WindowsExecutable, CommandsPrintWhatLinuxPrints) {
  Seed(Json{{"clusters", 2}, {"workers", 1}});
  ExpectSame({"init", "--host", session_.emulator().url(), "--insecure"});
  ExpectSame({"clusters"});
  ExpectSame({"cluster-get", kCluster});
  ExpectSame({"cluster-get", kCluster, "--json"});
  ExpectSame({"workers", kCluster});
  ExpectSame({"cluster-get", "no-such-cluster"});
  ExpectSame({"clusters", "--bogus"});
  ExpectSame({"no-such-command"});

  // An argument outside ASCII arrives whole (Wine hands it on from this UTF-8 locale).
  const std::string name = "cl\u00fcster-\u4e91";
  ProcessResult r = RunWindows({"cluster-get", name}, {{"LANG", "C.UTF-8"}});
  EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
  EXPECT_EQ(WithoutIncidentIDs(r.out), WithoutIncidentIDs(session_.Run({"cluster-get", name}).out));
}

// WinHTTP's failures take the libcurl transport's road through the retries: a connection
// that ends without an answer and a 503 are tried again for a GET, a POST's 503 is not.
TEST_F(WindowsExecutable, TransientFaultsAreRiddenOutAsOnLinux) {
  const std::string plain = session_.Run({"clusters"}).out;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method, path;
    Json answer;
    int requests;
  };
  for (const Case& c : std::vector<Case>{
           {"reset", {"clusters"}, "GET", "/v1/config", Json{{"fault", "reset"}}, 2},
           {"closed", {"clusters"}, "GET", "/v1/config", Json{{"fault", "close"}}, 2},
           {"503",
            {"clusters"},
            "GET",
            "/v1/clusters",
            Json{{"status", 503}, {"headers", {{"Retry-After", "0"}}}},
            2},
           {"503 to a POST",
            {"cluster-create", "--name", "c1"},
            "POST",
            "/v1/clusters",
            Json{{"status", 503}, {"body", "Service Unavailable"}},
            1},
       }) {
    SCOPED_TRACE(c.name);
    Json answer = c.answer;
    answer["method"] = c.method;
    answer["path"] = c.path;
    ASSERT_EQ(session_.emulator().Control("POST", "answers", answer).status, 201);
    ASSERT_EQ(session_.emulator().Control("DELETE", "requests").status, 204);
    ProcessResult r = RunWindows(c.args);
    if (c.requests == 2) {
      EXPECT_EQ(r.out, plain);
      EXPECT_EQ(r.exit_status, 0) << r.err;
    } else {
      EXPECT_NE(r.out.find("Status code: 503; message: Service Unavailable"), std::string::npos)
          << r.out;
      EXPECT_EQ(r.exit_status, 1);
    }
    Json seen = session_.emulator().Control("GET", "requests?path=" + c.path).json()["requests"];
    int n = 0;
    for (const Json& request : seen) n += request["method"] == c.method;
    EXPECT_EQ(n, c.requests);
  }
}

TEST_F(WindowsExecutable, ClusterConfigStoresTheFileAndPrintsTheSetLine) {
  Seed(Json{{"clusters", 1}});
  const std::string set = "SET KUBECONFIG=" + WindowsPath(KubeConfigFile()) + "\n";

  ProcessResult linux = RunLinuxAsWindows({"cluster-config", kCluster});
  std::string stored = ReadFile(KubeConfigFile());
  ProcessResult r = RunWindows({"cluster-config", kCluster});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  // Linux prints its own form of the environment line last; the rest is the same.
  ASSERT_GT(r.out.size(), set.size());
  EXPECT_EQ(r.out.substr(0, r.out.size() - set.size()),
            linux.out.substr(0, linux.out.rfind('\n', linux.out.size() - 2) + 1));
  EXPECT_EQ(r.out.substr(r.out.size() - set.size()), set);
  // The same file as the Linux run stored, apart from its fresh token.
  std::string again = ReadFile(KubeConfigFile());
  EXPECT_EQ(again.substr(0, again.find("id-token:")), stored.substr(0, stored.find("id-token:")));

  r = RunWindows({"cluster-config", kCluster, "--export"});
  EXPECT_EQ(r.out, set);
  EXPECT_EQ(r.exit_status, 0);
  // The export line has no colour to keep out of the command shell.
  r = RunWindows({"cluster-config", kCluster, "--export"}, {{"CORVEL_COLOR", "true"}});
  EXPECT_EQ(r.out, set);

  // A POSIX-style shell on Windows gets its own form of the same path.
  std::string posix = WindowsPath(KubeConfigFile());
  ReplaceAll(posix, "\\", "/");
  posix.erase(posix.find(':'), 1);
  r = RunWindows({"cluster-config", kCluster, "--export"}, {{"SHELL", "/usr/bin/bash"}});
  EXPECT_EQ(r.out, "export KUBECONFIG=/" + posix + "\n");
}

// A home with a blank is quoted around the whole SET assignment, so the command shell keeps
// no quote in the value; one with letters outside ASCII reaches the executable through
// Wine's UTF-16 environment (from this UTF-8 locale) and works.
TEST_F(WindowsExecutable, HomesWithBlanksOrOtherLettersWork) {
  Seed(Json{{"clusters", 1}});
  ProcessResult listed = RunWindows({"clusters"});
  ASSERT_EQ(listed.exit_status, 0) << listed.out;
  for (const std::string name : {"my home", "h\u00f6m\u00e9 \u4e91"}) {
    std::string home = session_.home() + "/" + name;
    std::filesystem::create_directories(home);
    std::filesystem::copy(session_.home() + "/.corvel", home + "/.corvel",
                          std::filesystem::copy_options::recursive);
    std::map<std::string, std::string> env = {{"CORVEL_HOME", WindowsPath(home)},
                                              {"LANG", "C.UTF-8"}};
    EXPECT_EQ(RunWindows({"clusters"}, env).out, listed.out) << name;
    ProcessResult r = RunWindows({"cluster-config", kCluster, "--export"}, env);
    const std::string stored = WindowsPath(home + "/.corvel/plugins/tessaro/clusters/" + kCluster +
                                           "/kube-config-dal10-" + kCluster + ".yml");
    EXPECT_EQ(r.out, "SET \"KUBECONFIG=" + stored + "\"\n") << name;
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The command shell reads a batch file in its own code page, so only the ASCII home is
    // run there: the line, then the value it set.
    if (name == "my home") {
      const std::string batch = session_.home() + "/set.bat";
      std::ofstream(batch) << "@ECHO OFF\r\n"
                           << r.out.substr(0, r.out.size() - 1) << "\r\nECHO [%KUBECONFIG%]\r\n";
      ProcessSpec spec = WindowsSpec({}, {});
      spec.args = {"cmd", "/c", WindowsPath(batch)};
      EXPECT_EQ(RunProcess(spec).out, "[" + stored + "]\r\n");
    }
    EXPECT_TRUE(std::filesystem::exists(home + "/.corvel/plugins/tessaro/clusters/" + kCluster))
        << name;
  }
}

TEST_F(WindowsExecutable, WorkerRebootAndRegionSetDoWhatTheyDoOnLinux) {
  Seed(Json{{"clusters", 1}, {"workers", 1}});
  Json workers = Json::parse(RunWindows({"workers", kCluster, "--json"}).out, nullptr, false);
  ASSERT_TRUE(workers.is_array() && workers.size() == 1) << workers.dump();
  std::string worker = workers[0]["id"];
  ExpectSame({"worker-reboot", "-f", kCluster, worker});
  ExpectSame({"worker-reboot", kCluster, worker});  // no answer to the question
  ExpectSame({"worker-reboot", kCluster, worker}, std::string("yes\n"));
  ExpectSame({"worker-reboot", "--hard", "-f", kCluster, worker});
  ExpectSame({"worker-reboot", "-f", kCluster, "no-such-worker"});

  // On staging, region-set keeps the endpoint and only stores the region.
  session_.OnStaging();
  ExpectSame({"region-set", "eu-gb"});
  EXPECT_EQ(EmulatorSession::ReadJSONFile(session_.PluginConfigPath())["region"], "eu-gb");
  ExpectSame({"region-set", "mars"});
  ExpectSame({"region"});
  ProcessResult r = RunWindows({"region-set", "sydney"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(EmulatorSession::ReadJSONFile(session_.PluginConfigPath())["region"], "sydney");

  // Elsewhere it re-targets the production endpoint, which tests cannot reach.
  Json cf = EmulatorSession::ReadJSONFile(session_.CFConfigPath());
  cf["Target"] = session_.emulator().url();
  EmulatorSession::WriteJSONFile(session_.CFConfigPath(), cf);
  ExpectSame({"region-set", "eu-gb"});
}

// A wait pauses on the Windows clock and ends as on Linux: past its deadline, and once the
// change is complete.
TEST_F(WindowsExecutable, WaitsAsOnLinux) {
  Seed(Json{{"clusters", 2}, {"workers", 1}});
  ASSERT_EQ(session_.emulator().Control("PUT", "settings", Json{{"readyDelaySeconds", 600}}).status,
            200);
  Json workers = Json::parse(RunWindows({"workers", kCluster, "--json"}).out, nullptr, false);
  ASSERT_TRUE(workers.is_array() && workers.size() == 1) << workers.dump();
  const std::vector<std::string> reboot = {"worker-reboot", "-f", kCluster, workers[0]["id"],
                                           "--wait"};
  ProcessResult r = RunWindows(reboot, {{"CORVEL_TQ_WAIT_TIMEOUT", "2"}});
  ProcessResult expected = session_.Run(reboot, {{"CORVEL_TQ_WAIT_TIMEOUT", "2"}});
  EXPECT_EQ(WithoutElapsedTimes(r.out), WithoutElapsedTimes(expected.out));
  EXPECT_EQ(r.exit_status, 1) << r.err << r.start_error;
  EXPECT_EQ(expected.exit_status, 1);

  // Wine hands SIGINT on as Ctrl+C, which the console handler takes.
  BackgroundProcess run(WindowsSpec({"cluster-create", "--name", "c1", "--wait"}, {}));
  ASSERT_TRUE(run.AwaitOutput("Waiting for cluster c1: ")) << run.Finish().out;
  ASSERT_TRUE(run.AwaitOutput(")\n"));
  run.Signal(SIGINT);
  r = run.Finish();
  EXPECT_TRUE(WithoutElapsedTimes(r.out).ends_with(
      "(T)\nStopped waiting. The change goes on; check it with cluster-get or workers.\n"))
      << r.out;
  EXPECT_EQ(r.exit_status, 2);

  ASSERT_EQ(session_.emulator().Control("PUT", "settings", Json{{"readyDelaySeconds", 0}}).status,
            200);
  r = RunWindows({"cluster-rm", "-f", "--wait", kCluster});
  EXPECT_EQ(WithoutElapsedTimes(r.out),
            "Removing cluster cluster-00001...\nOK\nCluster cluster-00001 was removed (T).\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

// A file the user has to mend is named with backslashes only.
TEST_F(WindowsExecutable, BrokenFilesAreNamedInWindowsForm) {
  const std::string host = session_.HostConfigPath();
  const std::string saved = ReadFile(host);
  std::ofstream(host) << R"({"Region": 5})";
  ProcessResult r = RunWindows({"clusters"});
  EXPECT_EQ(r.err, "configuration error: " + WindowsPath(host) +
                       R"(: cannot decode "Region": expected string, got number)" + "\n");
  EXPECT_EQ(r.exit_status, 2);
  std::ofstream(host) << saved;

  const std::string yaml = session_.home() + "/c.yml";
  std::ofstream(yaml) << "name: c\nworkerNum: [1]\n";
  // As the user typed it, with either separator.
  std::string typed = WindowsPath(yaml);
  ReplaceAll(typed, "\\", "/");
  r = RunWindows({"cluster-create", "--file", typed});
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\n" + WindowsPath(yaml) +
                       ": yaml: line 2: cannot read \"\" as an integer for \"workerNum\"\n\n\n");
  r = RunWindows({"cluster-create", "--file", typed + ".missing"});
  EXPECT_NE(r.out.find("FAILED\nopen " + WindowsPath(yaml) + ".missing: "), std::string::npos)
      << r.out;
}

// At a console, input is read as the console's UTF-16 and arrives as UTF-8: the console
// tests of the Windows unit tests, which skip where there is no console, run in a terminal
// here, one of them reading letters typed there; and tessaro.exe takes an answer typed at
// its console.
TEST_F(WindowsExecutable, ConsoleInputIsReadAsUTF16) {
  ProcessSpec spec = WindowsSpec({}, {{"LANG", "C.UTF-8"}, {"TQ_CONSOLE_TYPING", "1"}});
  spec.args = {WindowsPath(exe_.substr(0, exe_.rfind('/')) + "/tests/sdk_tests.exe"),
               "--gtest_filter=ConsoleInput.*:ConsoleTyping.*", "--gtest_color=no"};
  TerminalResult units = RunInTerminal(spec, "type>", "J\xc3\xb6rg \xe4\xba\x91\r");
  EXPECT_EQ(units.exit_status, 0) << units.screen;
  EXPECT_NE(units.screen.find("[  PASSED  ] 4 tests."), std::string::npos) << units.screen;
  EXPECT_EQ(units.screen.find("SKIPPED"), std::string::npos) << units.screen;

  Seed(Json{{"clusters", 1}, {"workers", 1}});
  Json workers = Json::parse(RunWindows({"workers", kCluster, "--json"}).out, nullptr, false);
  ASSERT_TRUE(workers.is_array() && workers.size() == 1) << workers.dump();
  const std::string worker = workers[0]["id"];
  spec = WindowsSpec({"worker-reboot", kCluster, worker, "-s"}, {{"LANG", "C.UTF-8"}});
  TerminalResult r = RunInTerminal(spec, "(Y/N)>", "yes\r");
  EXPECT_EQ(r.exit_status, 0) << r.screen;
  EXPECT_NE(r.screen.find("Rebooting " + worker + "...\nOK"), std::string::npos) << r.screen;
}

TEST_F(WindowsExecutable, TheHomeIsHomeDriveAndHomePathElseUserProfile) {
  Seed(Json{{"clusters", 1}});
  ProcessResult listed = RunWindows({"clusters"});
  ASSERT_EQ(listed.exit_status, 0) << listed.out;
  std::string home = WindowsPath(session_.home());
  // A folder of this test's own that does not exist.
  const std::string missing = session_.home() + "-missing";

  ProcessResult r = RunWindowsAfter(
      {"HOMEDRIVE=Z:", "HOMEPATH=" + home.substr(2), "USERPROFILE=" + WindowsPath(missing)},
      "clusters");
  EXPECT_EQ(r.out, listed.out);
  EXPECT_EQ(r.exit_status, 0);

  r = RunWindowsAfter({"HOMEDRIVE=", "HOMEPATH=", "USERPROFILE=" + home}, "clusters");
  EXPECT_EQ(r.out, listed.out);
  EXPECT_EQ(r.exit_status, 0);

  // Neither: no configuration is found, as in a home that has none.
  r = RunWindowsAfter({"HOMEDRIVE=", "HOMEPATH=", "USERPROFILE=" + WindowsPath(missing)},
                      "clusters");
  EXPECT_EQ(r.out, session_.Run({"clusters"}, {{"CORVEL_HOME", missing}}).out);
  EXPECT_EQ(r.exit_status, 1);
}

// --merge writes the ".kube\\config" of the home kubectl picks on Windows, with the stored
// configuration's certificate paths absolute in Windows form.
TEST_F(WindowsExecutable, MergeWritesTheKubeConfigOfTheHomeKubectlPicks) {
  Seed(Json{{"clusters", 1}});
  namespace fs = std::filesystem;
  const std::string profile = session_.home() + "/profile", drive_home = session_.home() + "/h";
  fs::create_directories(profile);
  fs::create_directories(drive_home + "/.kube");
  WriteFile(drive_home + "/.kube/config", "apiVersion: v1\nkind: Config\n");
  const std::string corvel = "CORVEL_HOME=" + WindowsPath(session_.home());
  struct Case {
    std::vector<std::string> assignments;
    std::string file;  // the Linux path of the file written to
  } cases[] = {
      // Nothing holds one yet: USERPROFILE, which exists.
      {{"HOME=", "HOMEDRIVE=", "HOMEPATH=", "USERPROFILE=" + WindowsPath(profile), "KUBECONFIG="},
       profile + "/.kube/config"},
      // HOMEDRIVE and HOMEPATH hold one: that one.
      {{"HOME=", "HOMEDRIVE=Z:", "HOMEPATH=" + WindowsPath(drive_home).substr(2),
        "USERPROFILE=" + WindowsPath(profile), "KUBECONFIG="},
       drive_home + "/.kube/config"},
      // KUBECONFIG's entries are separated by ";": the first that exists.
      {{"HOME=", "USERPROFILE=" + WindowsPath(profile),
        "KUBECONFIG=" + WindowsPath(session_.home() + "/none") + ";" +
            WindowsPath(drive_home + "/.kube/config")},
       drive_home + "/.kube/config"},
  };
  for (Case& c : cases) {
    c.assignments.push_back(corvel);
    ProcessResult r =
        RunWindowsAfter(c.assignments, std::string("cluster-config ") + kCluster + " --merge");
    EXPECT_EQ(r.out, "OK\nThe configuration for cluster-00001 was added to " + WindowsPath(c.file) +
                         ".\nThe current context is now cluster-00001.\n")
        << r.err;
    EXPECT_EQ(r.exit_status, 0);
    std::string merged = ReadFile(c.file);
    const std::string ca = WindowsPath(session_.home() + "/.corvel/plugins/tessaro/clusters/" +
                                       kCluster + "/ca-dal10-" + kCluster + ".pem");
    EXPECT_NE(merged.find("certificate-authority: " + ca + "\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("current-context: cluster-00001\n"), std::string::npos) << merged;
  }
  EXPECT_FALSE(fs::exists(session_.home() + "/none"));
}

// Over HTTPS, tessaro.exe trusts the Windows store only: the session's test CA is added to the
// Wine prefix's trusted roots, or left out. Wine matches no IP address in a certificate, so
// the URLs name localhost.
class WindowsExecutableOverHTTPS : public WindowsExecutable {
 protected:
  void SetUp() override { Start(true); }
  // The prefix is shared by every test of the run: it keeps no CA of a finished one.
  void TearDown() override {
    if (trusted_) TrustCA("--remove");
  }

  std::string LocalhostURL() const {
    std::string url = session_.emulator().url();
    ReplaceAll(url, "127.0.0.1", "localhost");
    return url;
  }

  void TrustTheTestCA() {
    trusted_ = true;
    TrustCA("--add");
  }

  // tq_trust_ca.exe `action` with this session's CA.
  void TrustCA(const std::string& action) {
    ProcessSpec spec;
    spec.program = wine_;
    spec.args = {exe_.substr(0, exe_.rfind('/')) + "/tq_trust_ca.exe", action,
                 WindowsPath(session_.emulator().ca_file())};
    spec.env = {{"WINEDEBUG", "-all"}};
    if (Variable("WINEPREFIX").empty()) spec.env["WINEPREFIX"] = TQ_WINE_PREFIX;
    ProcessResult r = RunUnderWine(spec);
    ASSERT_EQ(r.exit_status, 0) << action << ": " << r.out << r.err << r.start_error;
  }

  bool trusted_ = false;
};

TEST_F(WindowsExecutableOverHTTPS, CommandsPrintWhatLinuxPrintsWhenTheCAIsTrusted) {
  TrustTheTestCA();
  Seed(Json{{"clusters", 1}, {"workers", 1}});
  ExpectSame({"init", "--host", LocalhostURL(), "--insecure"});
  ExpectSame({"clusters"});
  ExpectSame({"cluster-get", kCluster});
  ExpectSame({"workers", kCluster});
}

TEST_F(WindowsExecutableOverHTTPS, AnUntrustedServerGetsNoRequest) {
  Seed(Json{{"clusters", 1}});
  Json settings = EmulatorSession::ReadJSONFile(session_.PluginConfigPath());
  settings["api-tq-endpoint"] = LocalhostURL();
  EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  ASSERT_EQ(session_.emulator().Control("DELETE", "requests").status, 204);

  // Wine reports an unverifiable certificate as a failed secure channel, without saying
  // why, so the certificate line that Windows and Linux add is missing here.
  ProcessResult r = RunWindows({"clusters"});
  EXPECT_EQ(r.out, "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  Json seen = session_.emulator().Control("GET", "requests").json();
  EXPECT_EQ(seen["requests"], Json::array()) << seen.dump();
}

}  // namespace
}  // namespace tq::test
