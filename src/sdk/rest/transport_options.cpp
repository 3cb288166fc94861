#include "sdk/rest/transport_options.h"

namespace tq::sdk::rest {

TransportOptions DefaultTransportOptions() {
  return TransportOptions();
}

TransportOptions ResourceTransportOptions(std::chrono::seconds limit) {
  TransportOptions options;
  options.connect_timeout = limit;
  options.keep_alive = limit;
  options.tls_handshake_timeout = limit;
  options.response_header_timeout = limit;
  options.expect_continue_timeout = limit;
  options.idle_connection_timeout = limit;
  options.max_idle_connections = 100;
  options.timeout = std::chrono::milliseconds(0);
  options.low_speed_time = limit;
  return options;
}

}  // namespace tq::sdk::rest
