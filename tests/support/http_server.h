#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tq::test {

/// An httplib server on 127.0.0.1 with a free port, plain HTTP or HTTPS with the test
/// authority's server certificate. Register handlers on `server()`, then `Start()`; the
/// destructor stops it.
class HTTPServer {
 public:
  explicit HTTPServer(bool tls = false);
  ~HTTPServer();
  HTTPServer(const HTTPServer&) = delete;
  HTTPServer& operator=(const HTTPServer&) = delete;

  httplib::Server& server() { return *server_; }
  /// Starts answering; connections made before are queued, not refused.
  void Start();
  int port() const { return port_; }
  /// "http://127.0.0.1:<port>" or "https://..." without a trailing "/".
  std::string URL() const;

 private:
  bool tls_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

/// A loopback port with nothing listening on it, so a connection is refused.
int RefusedPort();

/// A loopback port that refuses connections (it is bound, not listening) until `Open`;
/// from then on every connection is relayed to `target_port` on 127.0.0.1.
class LateRelay {
 public:
  explicit LateRelay(int target_port);
  ~LateRelay();
  LateRelay(const LateRelay&) = delete;
  LateRelay& operator=(const LateRelay&) = delete;
  int port() const { return port_; }
  /// Starts listening and relaying.
  void Open();

 private:
  int fd_ = -1;
  int port_ = 0;
  int target_port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

/// A loopback listener that never accepts: connections complete in the kernel's queue, and
/// requests sent on them are never answered (nor is a TLS handshake).
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// How a `RawServer` ends its one connection: after the reply, closed or reset (TCP RST);
/// or, without reading anything or replying, at once (the client may still be in its TLS
/// handshake).
enum class RawEnd { kClose, kReset, kCloseAtOnce, kResetAtOnce };

/// A loopback server that answers one connection with a fixed reply and keeps what the
/// client sent up to the end of the request head, for checking bytes on the wire.
class RawServer {
 public:
  explicit RawServer(std::string reply, RawEnd end = RawEnd::kClose);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// The request head as received; waits for the exchange to end.
  std::string ReceivedHead();

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string reply_;
  std::string head_;
  std::thread thread_;
};

}  // namespace tq::test
