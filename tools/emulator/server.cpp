#include "emulator/server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emulator/kube_api.h"
#include "emulator/service_api.h"
#include "emulator/state_file.h"
#include "emulator/test_ca.h"
#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

constexpr char kHost[] = "127.0.0.1";

const Route kTopRoutes[] = {
    {"POST", "oidc/token", Access::kPublic, HandleIAMToken},
    {"POST", "oauth/token", Access::kPublic, HandleUAAToken},
    {"GET", "cv/list/tessaro", Access::kPublic, HandlePluginListing},
};

// Creates the path one prefix at a time: for "/tmp/a" it makes "/tmp", then "/tmp/a". Counting
// from 1 skips the leading slash, which would give an empty prefix. EEXIST is accepted because
// parents usually exist already and the directory is reused between runs.
bool MakeDirs(const std::string& path, std::string* error) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Families other than IPv4 and IPv6 give 0, which cannot equal the server's port because Start
// rejects ports of 0 or less.
uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

// Ends the connection a request came on, so that the client sees it closed (or, with
// `reset`, aborted) without any answer. The HTTP library does not hand out its sockets, so
// the socket is found by its two ports among the process's open descriptors. The library
// still owns the descriptor: a close is a shutdown; a reset sets a zero linger time and
// drops the socket's last reference behind a fresh socket put in its place.
void EndConnection(const httplib::Request& request, int server_port, bool reset) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_storage local{}, peer{};
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_size) !=
            0 ||
        ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
      continue;
    }
    if (PortOf(local) != server_port || PortOf(peer) != request.remote_port) continue;
    if (!reset) {
      ::shutdown(static_cast<int>(fd), SHUT_RDWR);
      continue;
    }
    linger abort_at_close{1, 0};
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &abort_at_close,
                 sizeof abort_at_close);
    int stand_in = ::socket(local.ss_family, SOCK_STREAM, 0);
    if (stand_in < 0) {
      ::shutdown(static_cast<int>(fd), SHUT_RDWR);
      continue;
    }
    int kept = ::dup(static_cast<int>(fd));
    ::dup2(stand_in, static_cast<int>(fd));
    ::close(stand_in);
    if (kept >= 0) ::close(kept);  // the last reference: the kernel sends the reset
  }
  ::closedir(dir);
}

bool ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  out->clear();
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) out->append(buffer, n);
  std::fclose(file);
  return true;
}

// The settings both listeners share; every method goes to `handler`.
void Configure(httplib::Server* server, bool log, const httplib::Server::Handler& handler) {
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Patch(".*", handler);
  server->Delete(".*", handler);
  server->Options(".*", handler);
  server->set_payload_max_length(64 << 20);
  // Accepted sockets inherit the option from the listening one; without it every answer
  // waits on Nagle's algorithm against the client's delayed acknowledgement (about 40 ms).
  server->set_tcp_nodelay(true);
  // Stopping waits for idle kept-alive connections, so they are not kept long.
  server->set_keep_alive_timeout(1);
  server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        SendErrorResponse(res, 500, "E0500", "The emulator failed: " + what);
      });
  if (log) {
    server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.target.c_str(), res.status);
    });
  }
}

// Binds 127.0.0.1:`port` (0: a free one); the port, or -1 with `error` set.
int Bind(httplib::Server* server, int port, std::string* error) {
  int bound =
      port == 0 ? server->bind_to_any_port(kHost) : (server->bind_to_port(kHost, port) ? port : -1);
  if (bound <= 0) {
    *error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(port);
    return -1;
  }
  return bound;
}

// Serves the bound `server` on `thread`. The socket already listens, so clients that
// connect before the thread runs wait in the backlog. It returns only once the server
// runs, because a stop that comes earlier would be lost and leave the thread serving.
bool Serve(httplib::Server* server, std::thread* thread, std::string* error) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  *thread = std::thread([server, done] {
    server->listen_after_bind();
    *done = true;
  });
  while (!server->is_running() && !*done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!server->is_running()) {
    thread->join();
    *error = "the server stopped at once";
    return false;
  }
  return true;
}

}  // namespace

std::string DefaultCertDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would land in the file system root.
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return base + "/tessaro-emulator-" + std::to_string(::getuid());
}

Emulator::Emulator(Options options) : options_(std::move(options)) {}

Emulator::~Emulator() {
  // The thread must be joined before the members it uses are destroyed, and destroying a joinable
  // std::thread would terminate the process.
  Stop();
  Wait();
}

bool Emulator::Start(std::string* error) {
  // A client that hangs up while an answer is written must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  Settings& settings = state_.settings;
  settings.ready_delay_ms = static_cast<int64_t>(options_.ready_delay_seconds * 1000);
  settings.change_ms = options_.change_durations;
  traffic_.canned = options_.faults;
  settings.token_lifetime_s = options_.token_lifetime_seconds;
  if (!options_.latest_version.empty()) settings.plugin_versions.back() = options_.latest_version;
  settings.repository_dir = options_.repository_dir;
  ResetData(&state_);
  if (!options_.state_file.empty()) {
    bool found = false;
    if (MaybeError err = LoadStateFile(options_.state_file, &state_, &found)) {
      *error = err->message;
      return false;
    }
  }
  if (state_.signing_key.empty()) state_.signing_key = RandomHex(32);
  if (options_.dedicated && !state_.dedicated.enabled) {
    state_.dedicated.enabled = true;
    state_.dedicated.domain = "dedicated.emulator.invalid";
    state_.dedicated.dns_ip = "10.0.80.11";
    state_.dedicated.dns_servers = {{"primary", {"10.0.80.11"}}, {"secondary", {"10.0.80.12"}}};
    state_.dedicated.datacenters = {Regions().front().datacenters.front()};
  }
  if (!options_.state_file.empty()) {
    // Written at once, so an unwritable path shows at start and not at the first change.
    if (MaybeError err = SaveStateFile(options_.state_file, state_)) {
      *error = err->message;
      return false;
    }
  }

  std::unique_ptr<httplib::SSLServer> kube_tls;
  if (options_.tls) {
    std::string dir = options_.cert_dir.empty() ? DefaultCertDir() : options_.cert_dir;
    testca::TestCertificates certs;
    if (!MakeDirs(dir, error) || !testca::EnsureTestCertificates(dir, &certs, error)) return false;
    ca_cert_ = certs.ca_cert;
    if (!ReadWholeFile(certs.ca_cert, &settings.kube_ca, error)) return false;
    server_ =
        std::make_unique<httplib::SSLServer>(certs.server_cert.c_str(), certs.server_key.c_str());
    kube_tls =
        std::make_unique<httplib::SSLServer>(certs.server_cert.c_str(), certs.server_key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
    kube_server_ = std::make_unique<httplib::Server>();
  }
  if (kube_tls) {
    if (kube_tls->is_valid()) RequestClientCertificates(kube_tls.get());
    kube_server_ = std::move(kube_tls);
  }
  if (!server_->is_valid() || !kube_server_->is_valid()) {
    *error = "cannot set up the server (certificate or key not usable)";
    return false;
  }
  Configure(server_.get(), options_.log,
            [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  Configure(kube_server_.get(), options_.log,
            [this](const httplib::Request& req, httplib::Response& res) { HandleKube(req, res); });
  port_ = Bind(server_.get(), options_.port, error);
  int kube_port = port_ > 0 ? Bind(kube_server_.get(), 0, error) : -1;
  if (port_ <= 0 || kube_port <= 0) return false;
  const std::string scheme = options_.tls ? "https://" : "http://";
  url_ = scheme + kHost + ":" + std::to_string(port_);
  // Masters move with the port, also those of clusters kept in a state file.
  settings.kube_url = scheme + kHost + ":" + std::to_string(kube_port);
  for (auto& [seq, cluster] : state_.clusters) {
    cluster.record.server_url = KubeServerURL(settings.kube_url, cluster.record.id);
    cluster.listing_json.clear();
  }
  ++state_.version;
  return Serve(server_.get(), &thread_, error) && Serve(kube_server_.get(), &kube_thread_, error);
}

void Emulator::Stop() {
  if (server_) server_->stop();
  if (kube_server_) kube_server_->stop();
}

void Emulator::Wait() {
  if (thread_.joinable()) thread_.join();
  // A stop of the main server by a signal reaches the Kubernetes API too.
  if (kube_server_) kube_server_->stop();
  if (kube_thread_.joinable()) kube_thread_.join();
}

void Emulator::HandleKube(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard<std::mutex> lock(mu_);
  int64_t now_ms = ServiceNow(state_);
  if (Settle(&state_, now_ms)) ++state_.version;
  ServeKubeAPI(state_, request, response, now_ms);
}

void Emulator::Handle(const httplib::Request& request, httplib::Response& response) {
  std::vector<std::string> segments = SplitTarget(request.target);
  bool control = segments.front() == kControlPrefix;
  if (!control) {
    CannedAnswer canned;
    bool have = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      RecordRequest(&traffic_, request, ServiceNow(state_), state_.settings.max_recorded);
      have = TakeCannedAnswer(&traffic_, request, &canned);
    }
    if (have) {
      if (canned.delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(canned.delay_ms));
      if (!canned.fault.empty()) {
        EndConnection(request, port_, canned.fault == "reset");
        response.status = 500;
        return;
      }
      if (canned.status != 0) {
        response.status = canned.status;
        for (const auto& [name, value] : canned.headers) response.set_header(name, value);
        response.body = canned.body;
        return;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  Call call(request, response, state_);
  call.traffic = &traffic_;
  call.base_url = url_;
  call.now_ms = ServiceNow(state_);
  if (Settle(&state_, call.now_ms)) ++state_.version;
  Dispatch(call, segments, control);
  if (call.changed) ++state_.version;
  if (call.changed && !options_.state_file.empty()) {
    if (MaybeError err = SaveStateFile(options_.state_file, state_)) {
      std::fprintf(stderr, "tessaro-emulator: cannot save the state: %s\n", err->message.c_str());
    }
  }
}

void Emulator::Dispatch(Call& call, const std::vector<std::string>& segments, bool control) {
  const std::string& method = call.request.method;
  const Route* found = nullptr;
  bool known_path = false;
  // Tries routes in table order and stops at the first whose path and method both fit. `first` is
  // the number of leading segments to skip. A path that fits with another method only sets
  // known_path, which later turns 404 into 405.
  auto search = [&](const Route* begin, const Route* end, size_t first) {
    for (const Route* r = begin; r != end && found == nullptr; ++r) {
      std::vector<std::string> params;
      if (!MatchPattern(r->pattern, segments, first, &params)) continue;
      known_path = true;
      if (method == r->method || (method == "HEAD" && std::strcmp(r->method, "GET") == 0)) {
        found = r;
        call.params = std::move(params);
      }
    }
  };
  if (control) {
    const std::vector<Route>& routes = ControlRoutes();
    search(routes.data(), routes.data() + routes.size(), 1);
  } else {
    search(std::begin(kTopRoutes), std::end(kTopRoutes), 0);
    // Service routes are tried only when no top route knows the path, so GET on oidc/token gives
    // 405. Two segments are needed because the first is the version, which is skipped unchecked.
    if (found == nullptr && !known_path && segments.size() >= 2) {
      const std::vector<Route>& routes = ServiceRoutes();
      search(routes.data(), routes.data() + routes.size(), 1);
    }
  }
  if (found == nullptr) {
    if (known_path) {
      SendError(call, 405, kCodeMethod,
                "The method " + method + " is not allowed on " + call.request.path + ".");
    } else {
      SendError(call, 404, kCodeNoRoute, "There is no resource " + call.request.path + ".");
    }
    return;
  }
  // Authorize has already sent the error when it returns false.
  if (found->access == Access::kUser && !Authorize(call)) return;
  found->handler(call);
}

bool Emulator::Authorize(Call& call) {
  Json claims;
  switch (CheckBearerToken(state_, call.request.get_header_value("Authorization"), &claims)) {
    case TokenCheck::kMissing:
      SendError(call, 401, kCodeNoToken, "The request carries no Authorization token.");
      return false;
    case TokenCheck::kInvalid:
      SendError(call, 401, kCodeNoToken, "The Authorization token is not valid.");
      return false;
    case TokenCheck::kExpired:
      SendError(call, 401, kCodeTokenExpired,
                "The token is expired. Log in again or refresh the token.");
      return false;
    case TokenCheck::kValid:
      break;
  }
  std::string account = call.request.get_header_value("X-Auth-Resource-Account");
  std::string own;
  if (claims.contains("account") && claims["account"].is_object()) {
    own = claims["account"].value("bss", "");
  }
  if (!account.empty() && account != own) {
    SendError(call, 403, kCodeAccount,
              "The account " + account + " is not the account of the token.");
    return false;
  }
  std::string region = call.request.get_header_value("X-Region");
  const RegionInfo* known = FindRegion(region);
  if (known == nullptr) {
    std::string names;
    for (const RegionInfo& r : Regions()) names += (names.empty() ? "" : ", ") + r.name;
    SendError(call, 400, kCodeRegion,
              "The region '" + region + "' is not a region of this service (" + names + ").");
    return false;
  }
  // The service takes a region's alias for the region itself.
  call.region = known->name;
  call.token = std::move(claims);
  return true;
}

}  // namespace tq::emulator
