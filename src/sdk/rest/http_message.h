#pragma once

#include <optional>
#include <string>

#include "sdk/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/transport_options.h"

namespace tq::sdk::rest {

/// A request ready to send.
struct HTTPRequest {
  std::string method = "GET";
  std::string url;
  Header header;
  std::string body;  ///< sent as is; an empty body is not sent (except "Content-Length: 0")
  /// This request's time limits instead of the client's own; not sent.
  std::optional<TransportOptions> limits;
};

/// An answer as received. For HTTPS the protocol may be "HTTP/2.0".
struct HTTPResponse {
  int status_code = 0;  ///< 0 until a status line has arrived
  std::string status;   ///< code and reason, e.g. "200 OK"
  std::string proto = "HTTP/1.1";
  Header header;
  std::string body;
};

/// The reason phrase of a status code ("Not Found" for 404), "" when unknown.
std::string StatusText(int code);

/// The request line and headers as they go over HTTP/1.1, without the body: the request
/// line, "Host", the headers in name order, "Content-Length" when there is a body, an empty
/// line. Lines end with CR LF. Fails when the URL cannot be parsed.
MaybeError DumpRequestHead(const HTTPRequest& request, std::string* out);

/// The status line and headers of `response` in HTTP/1.1 form, without the body, headers
/// in name order, ending with an empty line. Lines end with CR LF.
std::string DumpResponseHead(const HTTPResponse& response);

}  // namespace tq::sdk::rest
