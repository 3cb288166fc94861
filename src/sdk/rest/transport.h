#pragma once

#include <chrono>
#include <string>

#include "sdk/error.h"
#include "sdk/rest/http_message.h"

namespace tq::sdk::rest {

/// Time limits and connection reuse of an `HTTPClient`. A zero duration means no limit.
///
/// How they map onto libcurl: the connection phase (name lookup, TCP connect, proxy tunnel
/// and TLS handshake) is limited by `connect_timeout` + `tls_handshake_timeout`
/// together (CURLOPT_CONNECTTIMEOUT_MS), since libcurl times the phase as a whole;
/// `keep_alive` sets the TCP keep-alive idle time and probe interval; `response_header_timeout`
/// runs from the moment the request goes out on a ready connection until the answer's
/// headers are complete (checked by the progress callback, so it fires up to a second
/// late); `expect_continue_timeout` is how long a request that itself carries
/// "Expect: 100-continue" waits before sending its body (libcurl's own "Expect" is never
/// added); `idle_connection_timeout` and `max_idle_connections` bound the connection cache
/// (CURLOPT_MAXAGE_CONN, CURLOPT_MAXCONNECTS); `timeout` limits each exchange of a request
/// (one per redirect), body included (CURLOPT_TIMEOUT_MS). An exchange that moves fewer
/// than `low_speed_bytes` per second for `low_speed_time`, waiting for the answer included,
/// is ended (CURLOPT_LOW_SPEED_LIMIT and _TIME, whole seconds), so that neither a silent
/// server nor a drip-fed body holds a command for ever. An answer body longer than
/// `max_body_bytes` after decompression ends the transfer with an error.
struct TransportOptions {
  std::chrono::milliseconds connect_timeout{30000};
  std::chrono::milliseconds tls_handshake_timeout{10000};
  std::chrono::milliseconds keep_alive{30000};
  std::chrono::milliseconds response_header_timeout{0};
  std::chrono::milliseconds expect_continue_timeout{1000};
  std::chrono::milliseconds idle_connection_timeout{90000};
  int max_idle_connections = 100;
  std::chrono::milliseconds timeout{0};
  long low_speed_bytes = 1024;
  std::chrono::milliseconds low_speed_time{30000};
  size_t max_body_bytes = size_t{256} << 20;
};

/// The options of the process-wide default client: the limits above, no overall time-out
/// (an answer slower than 1 KiB/s for 30 s ends, one larger than 256 MiB is refused).
TransportOptions DefaultTransportOptions();

/// The options of a client whose every phase is limited to `limit`: connection set-up,
/// keep-alive period, TLS handshake, response headers, "100 Continue" wait and idle
/// connections all `limit`; at most 100 idle connections; no overall time-out; an answer
/// slower than 1 KiB/s for `limit` ends.
TransportOptions ResourceTransportOptions(std::chrono::seconds limit);

/// Sends HTTP requests over libcurl, which is loaded on the first request. Certificates are
/// always verified; trusted authorities come from "SSL_CERT_FILE" and "SSL_CERT_DIR" when
/// set, otherwise from the hashed directory "/etc/ssl/certs" where it is one, else from
/// the system's bundle file (`ChooseTrustStore`).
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

  /// Sends `request` and reads the whole answer into `response`. When the exchange fails
  /// before an answer's headers arrived (refused, name lookup, TLS, time-out, ...), the
  /// error has kind kTransport, `url` = the request URL and a text like
  /// `Get "https://host/path": <reason>`; `response->status_code` stays 0. A certificate
  /// that could not be verified has fault kCertificate and the reason alone in `reason`.
  /// When it fails while reading the body (too slow, too large, cut off), `response`
  /// holds status and headers and the error has kind kGeneric. Invalid header names or
  /// values, a refused redirect and an unloadable libcurl are kGeneric; the last has
  /// fault kLibrary and a `reason` that names the library.
  virtual MaybeError Send(const HTTPRequest& request, HTTPResponse* response);

  const TransportOptions& Options() const { return options_; }
  /// Sets the limit for whole exchanges; zero removes it.
  void SetTimeout(std::chrono::milliseconds timeout) { options_.timeout = timeout; }

 private:
  // One exchange without following redirects; `*redirect` gets the absolute target of a
  // redirect answer.
  MaybeError Exchange(const HTTPRequest& request, HTTPResponse* response, std::string* redirect);

  TransportOptions options_;
};

/// The process-wide default client (`DefaultTransportOptions`). Its overall time-out may be
/// set, and then stays for every later use in the process.
HTTPClient& DefaultHTTPClient();

/// The shared library the first request opens ("libcurl.so.4"); a change after the first
/// request has no effect.
void SetCurlLibraryName(const std::string& name);

}  // namespace tq::sdk::rest
