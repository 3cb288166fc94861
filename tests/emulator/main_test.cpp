// The tessaro-emulator executable: options, the first output line, login, interrupts.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/emulator/emulator_in_process.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace tq::emulator {
namespace {

using test::ReadFile;

// Takes the directory from TQ_BINARY_DIR, or the current one when the variable is not set.
std::string Binary() {
  const char* dir = std::getenv("TQ_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/tessaro-emulator";
}

// A running emulator process whose first output lines have been read.
class RunningEmulator {
 public:
  // Standard error goes to `err_file` when one is given.
  explicit RunningEmulator(const std::vector<std::string>& args, const std::string& err_file = "") {
    // If the pipe fails, no process is started and the fields keep their defaults: ReadLine then
    // returns an empty string and the destructor does nothing.
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> argv = {Binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, which must not change until execv has run. All
    // of it is built before the fork, so the child has only system calls left to make.
    for (std::string& a : argv) raw.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    raw.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!err_file.empty()) {
        int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, 2);
      }
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its copy of the write end, so reading reaches the end once the child
    // exits instead of waiting forever.
    out_ = ::fdopen(out[0], "r");
  }

  ~RunningEmulator() {
    // Stops a process that a failed assertion left running. After Terminate the process is already
    // reaped and its number may belong to another, so it must not be signalled again.
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) ::fclose(out_);
  }

  std::string ReadLine() {
    char buffer[4096];
    // Waits until a line arrives or the output ends; the end gives an empty string. A line over
    // 4095 characters would come in pieces.
    if (out_ == nullptr || std::fgets(buffer, sizeof buffer, out_) == nullptr) return "";
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  // Sends SIGTERM and returns the exit status (-1 when it did not exit normally).
  int Terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Tells the destructor that the process is already reaped.
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool waited_ = false;
};

TEST(EmulatorMainTest, PrintsItsURLFirstAndStopsOnTerm) {
  RunningEmulator emulator({"--port", "0", "--quiet", "--ready-delay", "0"});
  std::string url = emulator.ReadLine();
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  httplib::Client client(url);
  auto regions = client.Get("/v1/regions");
  ASSERT_TRUE(regions);
  EXPECT_EQ(regions->status, 200);

  // The login helper makes a working host login.
  test::ScopedTempDir scratch("tq-emulator-main");
  std::string home = scratch.path() + "/home";
  test::ProcessResult login =
      test::RunProcess(Binary(), {"login", "--home", home, "--url", url, "--region", "eu-de"});
  EXPECT_EQ(login.exit_status, 0) << login.err;
  EXPECT_NE(login.out.find("Region: eu-de"), std::string::npos);
  std::ifstream in(home + "/.corvel/config.json");
  Json host = Json::parse(in);
  auto listing = client.Get("/v1/clusters", {{"Authorization", host["IAMToken"].get<std::string>()},
                                             {"X-Region", host["Region"].get<std::string>()}});
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->status, 200);

  EXPECT_EQ(emulator.Terminate(), 0);
}

TEST(EmulatorMainTest, TLSPrintsTheAuthorityOnTheSecondLine) {
  test::ScopedTempDir scratch("tq-emulator-main");
  std::string dir = scratch.path() + "/certs";
  RunningEmulator emulator({"--port", "0", "--quiet", "--tls", "--cert-dir", dir});
  std::string url = emulator.ReadLine();
  ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
  std::string ca = emulator.ReadLine();
  ASSERT_EQ(ca, "CA certificate: " + dir + "/ca.pem");
  httplib::Client client(url);
  client.set_ca_cert_path((dir + "/ca.pem").c_str());
  client.enable_server_certificate_verification(true);
  auto regions = client.Get("/v1/regions");
  ASSERT_TRUE(regions) << httplib::to_string(regions.error());
  EXPECT_EQ(regions->status, 200);
  EXPECT_EQ(emulator.Terminate(), 0);
}

// Requests are logged only when asked, so a terminal running the emulator stays readable;
// --quiet also leaves out the greeting.
TEST(EmulatorMainTest, LogsRequestsOnlyWithVerbose) {
  struct Case {
    std::vector<std::string> flags;
    bool greeting;
    bool requests;
  } cases[] = {{{}, true, false}, {{"--quiet"}, false, false}, {{"--verbose"}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    test::ScopedTempDir scratch("tq-emulator-main");
    std::string err_file = scratch.path() + "/stderr";
    std::vector<std::string> args = {"--port", "0", "--ready-delay", "0"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunningEmulator emulator(args, err_file);
    std::string url = emulator.ReadLine();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    httplib::Client client(url);
    auto regions = client.Get("/v1/regions");
    ASSERT_TRUE(regions);
    EXPECT_EQ(emulator.Terminate(), 0);
    std::string err = ReadFile(err_file);
    EXPECT_EQ(err.find("tessaro-emulator: serving " + url) != std::string::npos, c.greeting) << err;
    EXPECT_EQ(err.find("GET /v1/regions 200\n") != std::string::npos, c.requests) << err;
  }
}

TEST(EmulatorMainTest, HelpAndBadOptions) {
  test::ProcessResult help = test::RunProcess(Binary(), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tessaro-emulator", 0), 0u);
  EXPECT_NE(help.out.find("--state FILE"), std::string::npos);
  EXPECT_NE(help.out.find("It listens on the loopback address 127.0.0.1 only, so no other\n"
                          "machine can reach it"),
            std::string::npos);

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--port", "70000"}, "--port needs"},
      {{"--port"}, "--port needs"},
      {{"--ready-delay", "soon"}, "--ready-delay needs"},
      {{"--duration"}, "--duration needs KIND=SECONDS"},
      {{"--duration", "launch=3"}, "--duration: no kind of change \"launch\""},
      {{"--faults"}, "--faults needs a file"},
      {{"--faults", "/nonexistent/faults.json"}, "cannot read the faults file"},
      {{"login", "--url", "http://127.0.0.1:1"}, "login needs --home and --url"},
  };
  for (const Case& c : cases) {
    test::ProcessResult r = test::RunProcess(Binary(), c.args);
    EXPECT_EQ(r.exit_status, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tq::emulator
