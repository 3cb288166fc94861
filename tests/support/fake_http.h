// A transport that answers from stubs instead of the network, for command tests. Any
// request without a stub, and any stub left unused when the fake goes away, fails the test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/rest/transport.h"

namespace tq::test {

class FakeHTTP : public sdk::rest::HTTPClient {
 public:
  struct Stub {
    std::string method;
    std::string path;  ///< path and query after the base URL's host, e.g. "/v1/clusters"
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int uses = 0;
    /// How many requests it answers; later ones look for the next stub.
    int times = 1;
    /// More headers of the answer.
    std::vector<std::pair<std::string, std::string>> headers;
    /// When set, the request fails with a transport error of this fault instead.
    std::optional<TransportFault> fault;
  };

  ~FakeHTTP() override;

  /// Answers the next `method` request for `path` with `status` and `body`. Stubs for one
  /// request are used in the order given.
  FakeHTTP& On(const std::string& method, const std::string& path, int status,
               const std::string& body, int times = 1);
  /// Adds a header to the answer of the stub given last.
  FakeHTTP& WithHeader(const std::string& name, const std::string& value);
  /// Fails the next `times` `method` requests for `path` as a transport would, with `fault`.
  FakeHTTP& Fail(const std::string& method, const std::string& path, TransportFault fault,
                 int times = 1);

  MaybeError Send(const sdk::rest::HTTPRequest& request,
                  sdk::rest::HTTPResponse* response) override;

  /// The requests seen, in order.
  std::vector<sdk::rest::HTTPRequest> requests;

 private:
  std::vector<Stub> stubs_;
};

}  // namespace tq::test
