#include "sdk/rest/transport.h"

#include <cctype>
#include <cstdlib>

#include "sdk/encoding/sprintf.h"
#include "sdk/rest/exchange.h"
#include "sdk/rest/url.h"
#include "sdk/strings.h"

namespace tq::sdk::rest {
namespace {

bool ValidHeaderName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c >= 0x7f || c == ':' ||
        std::string_view("\"(),/;<=>?@[\\]{}").find(static_cast<char>(c)) !=
            std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool ValidHeaderValue(const std::string& value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

constexpr int kMaxRedirects = 10;

int DefaultPort(const URL& url) {
  if (!url.Port().empty()) return std::atoi(url.Port().c_str());
  return url.scheme == "https" ? 443 : 80;
}

bool SameOrigin(const URL& a, const URL& b) {
  return a.scheme == b.scheme && ToLower(a.Hostname()) == ToLower(b.Hostname()) &&
         DefaultPort(a) == DefaultPort(b);
}

}  // namespace

HTTPClient::HTTPClient(TransportOptions options) : options_(options) {}

HTTPClient::~HTTPClient() = default;

MaybeError HTTPClient::Send(const HTTPRequest& request, HTTPResponse* response) {
  *response = HTTPResponse();
  for (const auto& [name, values] : request.header.Fields()) {
    if (!ValidHeaderName(name))
      return MakeError(Sprintf("net/http: invalid header field name %q", {name}));
    for (const std::string& value : values) {
      if (!ValidHeaderValue(value)) {
        return MakeError(Sprintf("net/http: invalid header field value for %q", {name}));
      }
    }
  }
  // Redirects are followed here rather than by the HTTP library, which would hand every header
  // but "Authorization" to any host a redirect names, over plain HTTP too, and bypass the
  // proxy choice. Only the same scheme, host and port are followed, so no header ever
  // leaves for another origin.
  const TransportOptions& options = request.limits ? *request.limits : options_;
  HTTPRequest hop = request;
  for (int redirects = 0;; ++redirects) {
    std::string location;
    if (auto err = Exchange(hop, options, response, &location)) return err;
    if (location.empty()) return std::nullopt;
    auto refuse = [&](const std::string& reason) {
      *response = HTTPResponse();
      Error e = MakeError(Sprintf("%s %q: redirect to %q refused: %s",
                                  {MethodWord(hop.method), hop.url, location, reason}));
      e.fault = TransportFault::kRedirect;
      e.reason = Sprintf("redirect to %q refused: %s", {location, reason});
      return e;
    };
    if (redirects == kMaxRedirects) return refuse("stopped after 10 redirects");
    URL from, to;
    if (ParseURL(hop.url, &from) || ParseURL(location, &to)) return refuse("not a valid URL");
    if (!SameOrigin(from, to))
      return refuse("only redirects to the same scheme, host and port are followed");
    // As browsers do: 303, and 301 or 302 after a POST, continue with a GET.
    int status = response->status_code;
    if ((status == 303 && hop.method != "HEAD") ||
        ((status == 301 || status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.clear();
      hop.header.Del("Content-Type");
      hop.header.Del("Content-Length");
    }
    hop.url = location;
  }
}

}  // namespace tq::sdk::rest
