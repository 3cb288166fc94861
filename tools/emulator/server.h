// The emulator's HTTP(S) server on 127.0.0.1: it records each request, serves queued
// canned answers, checks tokens and regions, and routes the rest to the token services,
// the plug-in repository listing, the service API below any version segment and the
// control API.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/call.h"
#include "emulator/control.h"
#include "emulator/state.h"

namespace tq::emulator {

/// How an emulator is started.
struct Options {
  int port = 8790;                 ///< 0 picks a free port
  bool tls = false;                ///< serve HTTPS with a certificate from a generated test CA
  std::string cert_dir;            ///< where the CA and server certificate live; empty: a default
  std::string state_file;          ///< keeps the data between runs; empty: memory only
  double ready_delay_seconds = 2;  ///< how long "deploying" and similar states last
  int64_t token_lifetime_seconds = 3600;  ///< "exp" of issued access tokens, from now
  std::string latest_version;  ///< last version of the repository listing; empty: default
  std::string repository_dir;  ///< a release directory whose listing.json is the listing
  bool dedicated = false;      ///< make the account a dedicated one
  bool log = false;            ///< write one line per request to standard error

  ChangeDurations change_durations;  ///< kinds of change that last otherwise than the delay
  std::vector<CannedAnswer> faults;  ///< canned answers queued at start (a faults file)
};

/// The default directory for the test CA: $TMPDIR (or /tmp) / "tessaro-emulator-<uid>".
std::string DefaultCertDir();

/// One running emulator.
class Emulator {
 public:
  explicit Emulator(Options options);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  /// Loads the state file, binds 127.0.0.1 and serves on a background thread.
  bool Start(std::string* error);

  /// Stops serving; `Wait` then returns.
  void Stop();

  /// Blocks until the server has stopped.
  void Wait();

  /// "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  const std::string& URL() const { return url_; }

  /// The port it listens on.
  int Port() const { return port_; }

  /// The CA certificate file clients trust for `--tls` (through SSL_CERT_FILE); empty
  /// without TLS.
  const std::string& CACertFile() const { return ca_cert_; }

  /// The base URL of the clusters' Kubernetes API, on a port of its own (HTTPS with
  /// `--tls`, which client certificates need); each cluster's master URL lies below it.
  const std::string& KubeURL() const { return state_.settings.kube_url; }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  void HandleKube(const httplib::Request& request, httplib::Response& response);
  void Dispatch(Call& call, const std::vector<std::string>& segments, bool control);
  bool Authorize(Call& call);

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Server> kube_server_;
  std::thread kube_thread_;
  std::mutex mu_;
  State state_;
  Traffic traffic_;
  std::string url_;
  std::string ca_cert_;
  int port_ = 0;
};

}  // namespace tq::emulator
