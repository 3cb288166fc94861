// How long an exchange may take and how connections are kept, per client or per request.
#pragma once

#include <chrono>
#include <cstddef>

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

/// The limits above: no overall time-out, an answer slower than 1 KiB/s for 30 s ends, one
/// larger than 256 MiB is refused.
TransportOptions DefaultTransportOptions();

/// The options of a client whose every phase is limited to `limit`: connection set-up,
/// keep-alive period, TLS handshake, response headers, "100 Continue" wait and idle
/// connections all `limit`; at most 100 idle connections; no overall time-out; an answer
/// slower than 1 KiB/s for `limit` ends.
TransportOptions ResourceTransportOptions(std::chrono::seconds limit);

}  // namespace tq::sdk::rest
