#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/test_ca.h"

namespace tq::test {
namespace {

/// A socket bound to a free loopback port; `listening` makes it accept connections.
int BoundSocket(bool listening, int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address has port 0, which lets the system pick a free one; getsockname then reads back
  // which port that was.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 16) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot bind a loopback socket";
    if (fd >= 0) ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

HTTPServer::HTTPServer(bool tls) : tls_(tls) {
  if (tls) {
    const auto& certificates = SharedTestCertificates();
    server_ = std::make_unique<httplib::SSLServer>(certificates.server_cert.c_str(),
                                                   certificates.server_key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Stopping waits for idle keep-alive connections; keep that wait short.
  server_->set_keep_alive_timeout(1);
  // Binding here makes the port known, so URL can be used before Start.
  port_ = server_->bind_to_any_port("127.0.0.1");
  EXPECT_GT(port_, 0) << "cannot bind the test server";
}

HTTPServer::~HTTPServer() {
  server_->stop();
  // The thread exists only if Start was called.
  if (thread_.joinable()) thread_.join();
}

void HTTPServer::Start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the server runs would be lost and leave the thread listening forever.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string HTTPServer::URL() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

int RefusedPort() {
  int port = 0;
  // A bound socket that does not listen makes the system refuse connections to its port.
  int fd = BoundSocket(false, &port);
  // Kept bound (never listening) for the life of the process, so no one else takes it.
  (void)fd;
  return port;
}

namespace {

// Copies bytes both ways between two connected sockets until both sides are done.
void Pump(int a, int b, const std::atomic<bool>& stop) {
  bool open[2] = {true, true};  // a -> b, b -> a
  char buffer[16384];
  while ((open[0] || open[1]) && !stop) {
    pollfd fds[2] = {{a, static_cast<short>(open[0] ? POLLIN : 0), 0},
                     {b, static_cast<short>(open[1] ? POLLIN : 0), 0}};
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!open[i] || fds[i].revents == 0) continue;
      int from = i == 0 ? a : b, to = i == 0 ? b : a;
      ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n <= 0 || ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
        open[i] = false;
        ::shutdown(to, SHUT_WR);
      }
    }
  }
  ::close(a);
  ::close(b);
}

}  // namespace

LateRelay::LateRelay(int target_port) : target_port_(target_port) {
  fd_ = BoundSocket(false, &port_);
}

void LateRelay::Open() {
  if (fd_ < 0 || ::listen(fd_, 16) != 0) {
    ADD_FAILURE() << "cannot listen on the relay's port";
    return;
  }
  acceptor_ = std::thread([this] {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 100) != 1) continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(target_port_));
      if (server < 0 ||
          ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        continue;
      }
      pumps_.emplace_back(Pump, client, server, std::cref(stop_));
    }
  });
}

LateRelay::~LateRelay() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& pump : pumps_) pump.join();
  if (fd_ >= 0) ::close(fd_);
}

SilentServer::SilentServer() {
  // The system completes connections from the listen backlog although nothing accepts them, so a
  // client connects and then waits for an answer that never comes.
  fd_ = BoundSocket(true, &port_);
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) ::close(fd_);
}

RawServer::RawServer(std::string reply, RawEnd end) : reply_(std::move(reply)) {
  fd_ = BoundSocket(true, &port_);
  thread_ = std::thread([this, end] {
    pollfd waiting{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&waiting, 1, 5000) != 1) return;
    int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return;
    if (end == RawEnd::kReset || end == RawEnd::kResetAtOnce) {
      linger abort_at_close{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort_at_close, sizeof abort_at_close);
    }
    if (end == RawEnd::kCloseAtOnce || end == RawEnd::kResetAtOnce) {
      ::close(connection);
      return;
    }
    char buffer[4096];
    while (head_.find("\r\n\r\n") == std::string::npos) {
      pollfd readable{connection, POLLIN, 0};
      if (::poll(&readable, 1, 5000) != 1) break;
      ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      head_.append(buffer, static_cast<size_t>(n));
    }
    head_ = head_.substr(0, head_.find("\r\n\r\n") + 4);
    if (::write(connection, reply_.data(), reply_.size()) < 0) {
    }
    ::close(connection);
  });
}

RawServer::~RawServer() {
  // The join comes first because the thread may still be polling or accepting on fd_.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::string RawServer::ReceivedHead() {
  // Waiting for the thread means head_ is no longer being written when it is read; a second call
  // finds nothing to join and returns the same text.
  if (thread_.joinable()) thread_.join();
  return head_;
}

}  // namespace tq::test
