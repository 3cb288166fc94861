// A loopback stand-in for the service: records every request it receives and answers
// from a queue of replies, then from a standing answer, for the endpoint client's tests.
// As strict as `FakeHTTP`: a request with no reply to take, and a reply that no request
// took, fail the test (when the stub is cleared or goes away).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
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
      Reply reply;
      if (!replies_.empty()) {
        reply = replies_.front();
        replies_.pop_front();
      } else if (standing_) {
        reply = *standing_;
        standing_used_ = true;
      } else {
        // Reported from the test's thread: this one is the server's.
        unexpected_.push_back(req.method + " " + req.target);
        reply = Reply{500, "no reply for this request", "text/plain"};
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

  ~ServiceStub() { Clear(); }

  std::string URL() const { return server_.URL(); }

  /// The reply for every request once the queue is empty; at least one must take it.
  void Answer(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_ = std::move(reply);
    standing_used_ = false;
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
  /// Reports what went unanswered or unused, then forgets the requests and the replies.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& request : unexpected_) ADD_FAILURE() << "no reply for " << request;
    for (const Reply& reply : replies_) ADD_FAILURE() << "unused reply: " << reply.body;
    if (standing_ && !standing_used_) ADD_FAILURE() << "unused answer: " << standing_->body;
    unexpected_.clear();
    seen_.clear();
    replies_.clear();
    standing_.reset();
  }

 private:
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::deque<Reply> replies_;
  std::optional<Reply> standing_;
  bool standing_used_ = false;
  std::vector<std::string> unexpected_;
  HTTPServer server_;  // last, so it stops before the state its handler uses goes away
};

}  // namespace tq::test
