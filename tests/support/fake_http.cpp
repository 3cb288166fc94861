#include "tests/support/fake_http.h"

#include <gtest/gtest.h>

#include "sdk/rest/exchange.h"

namespace tq::test {
namespace {

// The path and query of an absolute URL.
std::string Target(const std::string& url) {
  std::string::size_type scheme = url.find("://");
  std::string::size_type slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace

FakeHTTP::~FakeHTTP() {
  for (const Stub& stub : stubs_) {
    if (stub.uses < stub.times) {
      ADD_FAILURE() << "unused stub: " << stub.method << " " << stub.path;
    }
  }
}

FakeHTTP& FakeHTTP::On(const std::string& method, const std::string& path, int status,
                       const std::string& body, int times) {
  stubs_.push_back({method, path, status, body, "application/json", 0, times, {}, {}});
  return *this;
}

FakeHTTP& FakeHTTP::WithHeader(const std::string& name, const std::string& value) {
  stubs_.back().headers.emplace_back(name, value);
  return *this;
}

FakeHTTP& FakeHTTP::Fail(const std::string& method, const std::string& path, TransportFault fault,
                         int times) {
  On(method, path, 0, "", times);
  stubs_.back().fault = fault;
  return *this;
}

MaybeError FakeHTTP::Send(const sdk::rest::HTTPRequest& request,
                          sdk::rest::HTTPResponse* response) {
  requests.push_back(request);
  *response = sdk::rest::HTTPResponse();
  std::string target = Target(request.url);
  for (Stub& stub : stubs_) {
    if (stub.method != request.method || stub.path != target || stub.uses >= stub.times) continue;
    ++stub.uses;
    if (stub.fault) return sdk::rest::ExchangeTransportError(request, "fake fault", *stub.fault);
    response->status_code = stub.status;
    response->status = std::to_string(stub.status) + " " + sdk::rest::StatusText(stub.status);
    if (!stub.body.empty()) response->header.Set("Content-Type", stub.content_type);
    for (const auto& [name, value] : stub.headers) response->header.Add(name, value);
    response->body = stub.body;
    return std::nullopt;
  }
  ADD_FAILURE() << "no stub for " << request.method << " " << target;
  Error error = MakeError(request.method + " " + request.url + ": no stub");
  error.kind = ErrorKind::kTransport;
  return error;
}

}  // namespace tq::test
