// A loopback stand-in for the service: records every request it receives and answers
// from a queue of replies (or a default one), for the endpoint client's tests.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/http_server.h"

namespace tq::test {

/// One request as the stub received it.
struct SeenRequest {
  std::string method;
  std::string target;  ///< path and query, as sent
  httplib::Headers headers;
  std::string body;

  bool Has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

/// One reply of the stub.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

class ServiceStub {
 public:
  ServiceStub() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({req.method, req.target, req.headers, req.body});
      Reply reply = default_reply_;
      if (!replies_.empty()) {
        reply = replies_.front();
        replies_.pop_front();
      }
      res.status = reply.status;
      if (!reply.body.empty()) res.set_content(reply.body, reply.content_type.c_str());
    };
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
    server_.server().Put(".*", handler);
    server_.server().Delete(".*", handler);
    server_.Start();
  }

  std::string URL() const { return server_.URL(); }

  /// The reply for every request once the queue is empty.
  void Answer(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    default_reply_ = std::move(reply);
  }
  /// Replies for the next requests, in order.
  void Queue(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back(std::move(reply));
  }

  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
    replies_.clear();
    default_reply_ = Reply{};
  }

 private:
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::deque<Reply> replies_;
  Reply default_reply_;
  HTTPServer server_;  // last, so it stops before the state its handler uses goes away
};

}  // namespace tq::test
