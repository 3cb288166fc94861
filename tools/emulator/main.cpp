// tessaro-emulator: a local stand-in for the Tessaro service, its token services and the
// plug-in repository, for trying the CLI without an account and for end-to-end tests.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "emulator/faults.h"
#include "emulator/login.h"
#include "emulator/server.h"

namespace {

// Printed to standard output by both help options. The defaults named here are plain text, so a
// changed default has to be changed here as well.
constexpr char kUsage[] =
    R"(Usage: tessaro-emulator [options]
       tessaro-emulator login --home DIR --url URL [login options]

A local stand-in for the Tessaro service: its REST API under /v1 (any version segment),
the IAM (/oidc/token) and UAA (/oauth/token) token services, and the plug-in repository
listing (/cv/list/tessaro). It listens on the loopback address 127.0.0.1 only, so no other
machine can reach it, and prints its URL as the first line of standard output. Scripts and
tests steer it through the control API under /_emulator/, which needs no login.
Each cluster's Kubernetes API, for kubectl, is served on a second port of its own, at the
cluster's master URL ("serverURL"); it lets in the cluster's administrator certificate
(needs --tls) or the ID token of its plain configuration.

Options:
  --port N                  listen on port N (default 8790; 0 picks a free port)
  --tls                     serve HTTPS with a certificate for 127.0.0.1 and localhost,
                            signed by a test CA; its file is printed on the second line
                            (trust it with SSL_CERT_FILE)
  --cert-dir DIR            where the test CA and certificate are kept or created
                            (default $TMPDIR/tessaro-emulator-UID)
  --state FILE              keep the service's data in FILE between runs
  --ready-delay SECONDS     how long clusters and workers stay in states such as
                            "deploying" (default 2; 0 for at once)
  --duration KIND=SECONDS   how long one kind of change lasts instead of the ready
                            delay: deploy, reload, reboot, update or delete (repeatable)
  --faults FILE             queue the canned answers of FILE at start: a JSON array of
                            answers as POST /_emulator/answers takes them
  --token-lifetime SECONDS  lifetime of issued access tokens (default 3600)
  --latest-version X.Y.Z    last version of the repository listing (default 0.1.401)
  --repository DIR          answer the repository listing with DIR/listing.json, as
                            written by scripts/release.sh into dist/
  --dedicated               make the account a dedicated one
  --verbose                 log every request to standard error
  --quiet                   print nothing to standard error but errors (requests are
                            logged only with --verbose)
  -h, --help                show this help

Login options (tessaro-emulator login):
  --home DIR                write the host configuration under DIR/.corvel
  --url URL                 the running emulator's URL
  --region NAME             the region to target (default: the first one, us-south)
  --ca-cert FILE            CA file to trust for an https URL (default: SSL_CERT_FILE)
  --user NAME               the user name to log in with (default user@example.com)
  --password TEXT           the password to log in with (any text is accepted)
  --no-plugin-settings      leave the plug-in's own settings alone (then run
                            "tessaro init --host URL --insecure" yourself)

Then run the plug-in with CORVEL_HOME=DIR (and SSL_CERT_FILE=CA-FILE with --tls).

Control API (JSON bodies; send "{}" where none is needed):
  POST   /_emulator/reset              empty the service (logins stay)
  POST   /_emulator/seed               {"clusters": N, "workers": 1, "region": "us-south",
                                        "prefix": "cluster", "paid": true}
  POST   /_emulator/answers            queue canned answers for the next "times" requests
                                        (default 1): {"method", "path", "status", "headers"
                                        (e.g. {"Retry-After": "1"}), "body" | "json" |
                                        "bodyBase64", "delayMs", "fault": "close" | "reset"
                                        (end the connection without an answer)}; GET lists,
                                        DELETE clears
  GET    /_emulator/requests[?path=P]  recorded requests; DELETE clears
  GET    /_emulator/state              the service's data
  GET|PUT /_emulator/settings          readyDelaySeconds, durations ({"deploy": SECONDS,
                                        ...; null: the ready delay again),
                                        tokenLifetimeSeconds, pluginVersions,
                                        latestVersion, clockOffsetSeconds, maxRecorded
  POST   /_emulator/advance            {"seconds": N}: move the service clock on
  PATCH  /_emulator/clusters/NAME|ID   merge fields into a cluster (also /workers/ID);
                                        a cluster's "status" is its status text
  POST   /_emulator/failures           {"cluster": NAME|ID, "worker": ID|"w2", "state",
                                        "status"}: the next pending change of that cluster
                                        (or worker) ends in this failure state instead
  PUT    /_emulator/messages[?region=R] the service's user messages (of one region)
  PUT    /_emulator/kube-versions      the offered versions (exactly one default)
  PUT|DELETE /_emulator/dedicated      make the account dedicated, or not
  POST   /_emulator/tokens             {"expiresIn": SECONDS}: issue a set of tokens
)";

// Accepts the text only if all of it is a number: "80x" stops at the "x" and an empty text
// converts nothing, so both fail. Fractions and forms such as "8e3" pass, so callers test range
// and wholeness themselves.
bool ParseNumber(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

// Returns the exit status, so a caller can print the message and leave with a single return
// statement. Bad arguments, a failed login and a failed start all end with status 2.
int Fail(const std::string& message) {
  std::cerr << "tessaro-emulator: " << message << "\n";
  return 2;
}

// Reads the login options, checks that the two required ones are present and hands the rest of the
// work to Login. The result is the process's exit status: 0 after a login or a help request, 2
// otherwise.
int RunLogin(int argc, char** argv) {
  tq::emulator::LoginOptions options;
  // Arguments 0 and 1 are the program's name and the word "login".
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the value and moves `i` past it, so the loop does not read it
    // again as an option. It is taken whatever it looks like: "--password --x" sets the password
    // to "--x". As the last argument, an option has no value and the result is false.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--home") {
      ok = value(&options.home);
    } else if (arg == "--url") {
      ok = value(&options.url);
    } else if (arg == "--region") {
      ok = value(&options.region);
    } else if (arg == "--ca-cert") {
      ok = value(&options.ca_cert);
    } else if (arg == "--user") {
      ok = value(&options.user);
    } else if (arg == "--password") {
      ok = value(&options.password);
    } else if (arg == "--no-plugin-settings") {
      options.plugin_settings = false;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      return Fail("unknown login option " + arg + " (see --help)");
    }
    // One test after the chain covers each option that takes a value.
    if (!ok) return Fail(arg + " needs a value");
  }
  if (options.home.empty() || options.url.empty()) return Fail("login needs --home and --url");
  std::string report;
  if (tq::MaybeError err = tq::emulator::Login(options, &report)) {
    return Fail("login failed: " + err->message);
  }
  // The report goes to standard output only after success; failures are told on standard error.
  std::cout << report;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "login") == 0) return RunLogin(argc, argv);

  tq::emulator::Options options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    double number = 0;
    auto needs = [&]() {
      if (next == nullptr) return false;
      ++i;
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--tls") {
      options.tls = true;
    } else if (arg == "--dedicated") {
      options.dedicated = true;
    } else if (arg == "--verbose") {
      options.log = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--port") {
      if (!needs() || !ParseNumber(next, &number) || number < 0 || number > 65535 ||
          number != static_cast<int>(number)) {
        return Fail("--port needs a port number from 0 to 65535");
      }
      options.port = static_cast<int>(number);
    } else if (arg == "--cert-dir") {
      if (!needs()) return Fail("--cert-dir needs a directory");
      options.cert_dir = next;
    } else if (arg == "--state") {
      if (!needs()) return Fail("--state needs a file");
      options.state_file = next;
    } else if (arg == "--ready-delay") {
      if (!needs() || !ParseNumber(next, &number) || number < 0 || number > 86400) {
        return Fail("--ready-delay needs a number of seconds from 0 to 86400");
      }
      options.ready_delay_seconds = number;
    } else if (arg == "--duration") {
      if (!needs()) return Fail("--duration needs KIND=SECONDS");
      if (tq::MaybeError err = tq::emulator::ParseChangeDuration(next, &options.change_durations)) {
        return Fail("--duration: " + err->message);
      }
    } else if (arg == "--faults") {
      if (!needs()) return Fail("--faults needs a file");
      if (tq::MaybeError err = tq::emulator::LoadFaultsFile(next, &options.faults)) {
        return Fail(err->message);
      }
    } else if (arg == "--token-lifetime") {
      if (!needs() || !ParseNumber(next, &number) || number != static_cast<int64_t>(number)) {
        return Fail("--token-lifetime needs a whole number of seconds");
      }
      options.token_lifetime_seconds = static_cast<int64_t>(number);
    } else if (arg == "--latest-version") {
      if (!needs()) return Fail("--latest-version needs a version");
      options.latest_version = next;
    } else if (arg == "--repository") {
      if (!needs()) return Fail("--repository needs a directory");
      options.repository_dir = next;
    } else {
      return Fail("unknown option " + arg + " (see --help)");
    }
  }

  // Interrupts are taken by one thread that stops the server, so the state on disk is
  // never left half written.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tq::emulator::Emulator emulator(options);
  std::string error;
  if (!emulator.Start(&error)) return Fail(error);
  // Before the URL, which lets clients in, and in one call: a request logged meanwhile by a
  // server thread would otherwise land inside the greeting.
  if (!quiet) {
    std::string greeting = "tessaro-emulator: serving " + emulator.URL() +
                           "; log in with: tessaro-emulator login --home DIR --url " +
                           emulator.URL() +
                           "\ntessaro-emulator: the clusters' Kubernetes API is at " +
                           emulator.KubeURL() + "/clusters/<cluster ID>\n";
    std::fputs(greeting.c_str(), stderr);
  }
  std::cout << emulator.URL() << "\n";
  if (!emulator.CACertFile().empty()) {
    std::cout << "CA certificate: " << emulator.CACertFile() << "\n";
  }
  std::cout.flush();
  std::thread([&emulator, signals] {
    int signal = 0;
    sigwait(&signals, &signal);
    emulator.Stop();
  }).detach();
  emulator.Wait();
  return 0;
}
