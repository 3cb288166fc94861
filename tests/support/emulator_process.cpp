#include "tests/support/emulator_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program. It is passed on so that the emulator inherits the
// environment of the tests.
extern char** environ;

namespace tq::test {

namespace fs = std::filesystem;

namespace {

// Reads from `fd` until `lines` line ends arrived, the stream ended or the deadline passed.
std::string ReadLines(int fd, int lines, std::chrono::seconds limit) {
  std::string text;
  // The deadline is fixed once, so output that trickles in cannot extend the wait.
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::count(text.begin(), text.end(), '\n') < lines) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // read() blocks, so it is called only after poll reports something within the time left. A
    // timeout and a poll error both end the wait with the text so far.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // A read takes whatever has arrived, so the result may go beyond the requested number of
    // lines.
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace

// Parsing runs with exceptions off. An empty or malformed body gives null, so callers can look at
// the answer without a try block.
Json ControlAnswer::json() const {
  return Json::parse(body, nullptr, false).is_discarded() ? Json(nullptr) : Json::parse(body);
}

std::string WithoutElapsedTimes(const std::string& out) {
  static const std::regex in_brackets(R"(\((\d+h)?(\d+m)?\d+s\))");
  static const std::regex after(R"(after (\d+h)?(\d+m)?\d+s)");
  return std::regex_replace(std::regex_replace(out, in_brackets, "(T)"), after, "after T");
}

std::string BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("TQ_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

std::string EmulatorProcess::Start(bool tls, const std::string& cert_dir,
                                   const std::vector<std::string>& extra) {
  // A second Start must first end the earlier child, or its pid and pipe would be lost.
  Stop();
  fs::create_directories(cert_dir);
  std::string program = BuiltProgram("tessaro-emulator");
  std::string err_path = cert_dir + "/emulator-stderr.txt";
  std::vector<std::string> args = {program,         "--port", "0",          "--quiet",
                                   "--ready-delay", "0",      "--cert-dir", cert_dir};
  if (tls) args.push_back("--tls");
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, so args must be complete by now. A later
  // push_back could move the strings and leave these dangling.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of spawned programs. The copy that dup2 makes as
  // descriptor 1 does not carry the flag, so the emulator keeps just that one.
  if (pipe2(out, O_CLOEXEC) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up the write end. Otherwise a child that dies early would not show as
  // the end of the stream, and reading would last until the deadline.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return "cannot start " + program + ": " + std::strerror(rc);
  }
  // Stored before the output is read, so that Stop can end the child if the address turns out to
  // be missing.
  pid_ = pid;
  out_fd_ = out[0];

  // With TLS a second line names the CA file, so two lines are awaited.
  std::string head = ReadLines(out_fd_, tls ? 2 : 1, std::chrono::seconds(20));
  std::istringstream lines(head);
  std::getline(lines, url_);
  if (tls) {
    std::string ca_line;
    std::getline(lines, ca_line);
    const std::string prefix = "CA certificate: ";
    if (ca_line.rfind(prefix, 0) == 0) ca_file_ = ca_line.substr(prefix.size());
  }
  // This covers a child that exited, stayed silent for too long or printed something else. The
  // text received and its standard error go into the reason.
  if (url_.rfind("http", 0) != 0 || (tls && ca_file_.empty())) {
    std::string why = "the emulator printed no URL: \"" + head + "\" " + ReadFile(err_path);
    Stop();
    return why;
  }
  return "";
}

// Asks the child to end, then kills it after two seconds. The fields are reset at the end, so
// calling it twice or before Start does nothing harmful.
void EmulatorProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    // Zero means the child still runs. Both its pid and an error end the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be ignored, so this blocking wait ends and the child does not remain as a
        // zombie.
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
  pid_ = -1;
  out_fd_ = -1;
  url_.clear();
  // Requests use a CA file whenever this is set, so a value left from a TLS run would carry over
  // to a later plain one.
  ca_file_.clear();
}

std::vector<std::string> EmulatorProcess::RequestLines(const std::string& prefix) const {
  std::vector<std::string> out;
  const Json list = Control("GET", "requests?path=" + prefix).json();
  if (!list.contains("requests")) return out;
  for (const Json& r : list["requests"]) {
    std::string line = r["method"].get<std::string>() + " " + r["path"].get<std::string>();
    const std::string& body = r["body"].get_ref<const std::string&>();
    if (!body.empty()) line += " " + body;
    out.push_back(std::move(line));
  }
  return out;
}

ControlAnswer EmulatorProcess::Control(const std::string& method, const std::string& path,
                                       const Json& body) const {
  // The address is empty before a successful Start, so the emulator must be running.
  httplib::Client client(url_);
  client.set_connection_timeout(5);
  client.set_read_timeout(20);
  if (!ca_file_.empty()) client.set_ca_cert_path(ca_file_.c_str());
  std::string target = "/_emulator/" + path;
  // A null body is sent as empty text, not as the JSON word null.
  std::string text = body.is_null() ? "" : EncodeJSON(body);
  auto send = [&]() {
    if (method == "POST") return client.Post(target.c_str(), text, "application/json");
    if (method == "PUT") return client.Put(target.c_str(), text, "application/json");
    if (method == "PATCH") return client.Patch(target.c_str(), text, "application/json");
    if (method == "DELETE") return client.Delete(target.c_str());
    // A method not named above is sent as GET.
    return client.Get(target.c_str());
  };
  httplib::Result res = send();
  // Without any HTTP response the answer is a default one. An error status from the emulator is
  // passed on with its body.
  if (!res) return {};
  return {res->status, res->body};
}

ControlAnswer EmulatorProcess::Get(
    const std::string& target,
    const std::vector<std::pair<std::string, std::string>>& headers) const {
  httplib::Client client(url_);
  client.set_connection_timeout(5);
  client.set_read_timeout(20);
  if (!ca_file_.empty()) client.set_ca_cert_path(ca_file_.c_str());
  // Headers is a multimap, so a name given twice is sent twice.
  httplib::Headers h(headers.begin(), headers.end());
  httplib::Result res = client.Get(target.c_str(), h);
  if (!res) return {};
  return {res->status, res->body};
}

EmulatorSession::EmulatorSession() {
  dir_ = MakeTempDir("tq-e2e");
  home_ = dir_ + "/home";
  fs::create_directories(home_);
}

EmulatorSession::~EmulatorSession() {
  // The emulator writes its error output inside the directory, so it is stopped before the
  // directory is removed.
  emulator_.Stop();
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which matters in a
  // destructor.
  fs::remove_all(dir_, ignored);
}

std::string EmulatorSession::Start(bool tls, const std::vector<std::string>& extra) {
  return emulator_.Start(tls, dir_ + "/certs", extra);
}

int EmulatorSession::Control(const std::string& method, const std::string& path,
                             const Json& body) const {
  ControlAnswer a = emulator_.Control(method, path, body);
  EXPECT_LT(a.status, 300) << method << " " << path << ": " << a.body;
  return a.status;
}

void EmulatorSession::OnStaging() const {
  // Each file is read, changed in one field and written back whole, so its other settings stay.
  Json cf = ReadJSONFile(CFConfigPath());
  cf["Target"] = kStagingAPI;
  WriteJSONFile(CFConfigPath(), cf);
  Json settings = ReadJSONFile(PluginConfigPath());
  settings["api-cv-endpoint"] = kStagingAPI;
  WriteJSONFile(PluginConfigPath(), settings);
}

std::string EmulatorSession::Login(const std::vector<std::string>& extra) {
  // This spec is built directly, without the wrapper, proxies and variables that Spec sets for the
  // programs under test.
  ProcessSpec spec;
  spec.program = BuiltProgram("tessaro-emulator");
  spec.args = {"login", "--home", home_, "--url", emulator_.url()};
  if (!emulator_.ca_file().empty()) {
    spec.args.push_back("--ca-cert");
    spec.args.push_back(emulator_.ca_file());
  }
  spec.args.insert(spec.args.end(), extra.begin(), extra.end());
  spec.timeout_seconds = 20;
  ProcessResult r = RunProcess(spec);
  if (r.exit_status == 0) return "";
  // The start error is added because a program that could not be launched may have written nothing
  // itself.
  return "login failed (" + std::to_string(r.exit_status) + "): " + r.err + r.start_error;
}

ProcessResult EmulatorSession::Run(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   const std::optional<std::string>& input) const {
  return RunProcess(RunSpec(args, env, input));
}

ProcessSpec EmulatorSession::RunSpec(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     const std::optional<std::string>& input) const {
  ProcessSpec spec = Spec(BuiltProgram("tessaro"), args, env);
  spec.stdin_text = input;
  return spec;
}

ProcessResult EmulatorSession::RunProgram(const std::string& program,
                                          const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env,
                                          const std::string& working_dir,
                                          int timeout_seconds) const {
  ProcessSpec spec = Spec(program, args, env);
  // Set after Spec has applied the caller's variables, so it wins over a TQ given in env. The
  // directory and time limit below likewise replace what Spec left.
  spec.env["TQ"] = BuiltProgram("tessaro");
  spec.working_dir = working_dir;
  spec.timeout_seconds = timeout_seconds;
  return RunProcess(spec);
}

ProcessSpec EmulatorSession::Spec(const std::string& program, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& env) const {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  if (!wrapper_.empty()) {
    spec.args.insert(spec.args.begin(), spec.program);
    spec.args.insert(spec.args.begin(), wrapper_.begin() + 1, wrapper_.end());
    spec.program = wrapper_[0];
  }
  spec.unset_env = {"CORVEL_TRACE",      "CORVEL_PLUGIN_NAMESPACE",
                    "CORVEL_CLI",        "LC_ALL",
                    "LC_MESSAGES",       "LANGUAGE",
                    "CORVEL_TQ_TIMEOUT", "CORVEL_TQ_WAIT_TIMEOUT"};
  // The production endpoint stays the built-in one that tests cannot reach, also for a
  // developer who follows the README's walk in the same shell.
  spec.unset_env.push_back("TQ_PRODUCTION_ENDPOINT");
  // The proxies that keep tests on loopback come from the test program's own environment.
  spec.env = {{"CORVEL_HOME", home_},
              {"CORVEL_COLOR", "false"},
              {"LANG", "C"},
              {"TQ_PLUGIN_REPOSITORY_URL", emulator_.url()}};
  if (!emulator_.ca_file().empty()) spec.env["SSL_CERT_FILE"] = emulator_.ca_file();
  for (const auto& [name, value] : env) spec.env[name] = value;
  spec.timeout_seconds = 30;
  return spec;
}

Json EmulatorSession::ReadJSONFile(const std::string& path) {
  // As with control answers, text that does not parse becomes null instead of throwing.
  Json value = Json::parse(ReadFile(path), nullptr, false);
  return value.is_discarded() ? Json(nullptr) : value;
}

void EmulatorSession::WriteJSONFile(const std::string& path, const Json& value) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << value.dump(2);
}

}  // namespace tq::test
