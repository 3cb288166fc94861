#pragma once

#include <chrono>
#include <string>

#include "sdk/error.h"
#include "sdk/rest/http_message.h"
#include "sdk/rest/transport_options.h"

namespace tq::sdk::rest {

/// Sends HTTP requests over the platform's HTTP library: libcurl, loaded on the first
/// request (`transport_posix.cpp`), or WinHTTP (`transport_win.cpp`). Certificates are
/// always verified. With libcurl the trusted authorities come from "SSL_CERT_FILE" and
/// "SSL_CERT_DIR" when set, otherwise from the hashed directory "/etc/ssl/certs" where it is
/// one, else from the system's bundle file (`ChooseTrustStore`); WinHTTP trusts the
/// Windows certificate store alone.
/// Proxies come from the standard environment variables (`ProxyForURL`), chosen again for
/// every redirect. Redirects (301, 302, 303, 307, 308) are followed, at most 10, only to
/// the same scheme, host and port, with the same headers; one to anywhere else is refused
/// with an error (kind kGeneric) naming its target, so no header leaves for another origin
/// and HTTPS never falls back to HTTP. 303, and 301 or 302 after a POST, continue as a GET
/// without body. All clients of the process share one connection cache, so an idle
/// connection serves the next request of any client; requests of two threads take turns.
class HTTPClient {
 public:
  explicit HTTPClient(TransportOptions options = DefaultTransportOptions());
  virtual ~HTTPClient();
  HTTPClient(const HTTPClient&) = delete;
  HTTPClient& operator=(const HTTPClient&) = delete;

  /// Sends `request` and reads the whole answer into `response`, within the request's
  /// `limits` when it has them, else the client's options. When the exchange fails before
  /// an answer's headers arrived (refused, name lookup, TLS, time-out, ...), the error has
  /// kind kTransport, `url` = the request URL, a text like `Get "https://host/path":
  /// <reason>` and its fault (`TransportFault`) with the reason alone in `reason`;
  /// `response->status_code` stays 0. When it fails while reading the body (too slow, too
  /// large, cut off), `response` holds status and headers and the error has kind kGeneric.
  /// Invalid header names or values, a refused redirect (fault kRedirect) and an HTTP
  /// library that cannot be loaded (fault kLibrary, a `reason` that names it) are kGeneric.
  virtual MaybeError Send(const HTTPRequest& request, HTTPResponse* response);

  const TransportOptions& Options() const { return options_; }

 private:
  // One exchange without following redirects; `*redirect` gets the absolute target of a
  // redirect answer.
  MaybeError Exchange(const HTTPRequest& request, const TransportOptions& options,
                      HTTPResponse* response, std::string* redirect);

  TransportOptions options_;
};

}  // namespace tq::sdk::rest
