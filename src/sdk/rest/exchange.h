// What the platform transports share for one exchange without redirects: reading the
// answer's header lines, collecting its body within the size limit, the low-speed
// bookkeeping and the texts of the errors.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "sdk/error.h"
#include "sdk/huge_pages.h"
#include "sdk/rest/http_message.h"
#include "sdk/rest/transport.h"
#include "sdk/rest/url.h"

namespace tq::sdk::rest {

using TransferClock = std::chrono::steady_clock;

/// What one exchange collects while the answer arrives.
struct Transfer {
  HTTPResponse* response = nullptr;
  size_t max_body = 0;
  bool too_large = false;
  std::chrono::milliseconds header_timeout{0};
  TransferClock::time_point request_sent = TransferClock::now();
  bool awaiting_headers = true;
  /// The connection was made and the request began to go out.
  bool request_started = false;
  /// Some of the answer arrived (a header line at least).
  bool answer_started = false;
  bool headers_done = false;
  bool header_timeout_fired = false;
  // Running out of memory is reported, never thrown through the HTTP library's C frames.
  bool out_of_memory = false;
  PagesAhead body_pages;
};

/// Adds `n` bytes to the body; false (with `too_large` or `out_of_memory` set) ends the
/// transfer. Never throws.
bool AppendBody(Transfer* transfer, const char* data, size_t n) noexcept;

/// Takes one header line of the answer, status line and the empty last line included. A
/// new status line drops the headers of an interim answer. Throws only on allocation.
void ReadHeaderLine(Transfer* transfer, std::string_view line);

/// Whether the request carries a body: POST, PUT and PATCH always (an empty one, with its
/// length), other methods when the body is not empty, HEAD never.
bool SendsBody(const HTTPRequest& request);

/// The limit of the connection phase, connection and TLS handshake together; zero (none)
/// unless both limits are set.
std::chrono::milliseconds ConnectPhaseLimit(const TransportOptions& options);

/// True for the statuses whose "Location" the redirect loop follows.
bool IsRedirectStatus(int status);

/// The absolute URL a "Location" value names, relative to the request's `base`.
std::string ResolveRedirect(const URL& base, const std::string& location);

/// Go's spelling of a method in an error ("Get", "Post").
std::string MethodWord(const std::string& method);

/// A failure before the answer's headers: kind kTransport, the request URL, and the text
/// `Get "URL": reason`; a fault other than kOther keeps `reason` alone too.
Error ExchangeTransportError(const HTTPRequest& request, const std::string& reason,
                             TransportFault fault = TransportFault::kOther);

/// Parses the request URL into `url`; a transport error for a URL that cannot be sent.
MaybeError CheckExchangeURL(const HTTPRequest& request, URL* url);

/// Why the transfer's own bookkeeping ended it (header time-out, memory, size), or "".
std::string TransferEndReason(const Transfer& transfer, const HTTPRequest& request);

/// The reason given when the low-speed limit ended an exchange.
std::string LowSpeedReason(const TransportOptions& options);

/// The error of a failed exchange: kGeneric once the answer's headers were complete (the
/// response keeps them), otherwise a transport error and an empty response. A connection
/// that ended after part of the answer had arrived is no longer kNoAnswer but kOther.
Error ExchangeFailure(const Transfer& transfer, const HTTPRequest& request, HTTPResponse* response,
                      const std::string& reason, TransportFault fault);

/// Watches an exchange for the low-speed limit: fewer than `low_speed_bytes` per second on
/// average over any period of `low_speed_time`, waiting for the answer included.
class LowSpeedWatch {
 public:
  LowSpeedWatch(const TransportOptions& options, TransferClock::time_point start);
  /// Counts `n` bytes received at `now`; false when the exchange is too slow.
  bool Received(size_t n, TransferClock::time_point now);
  bool Enabled() const { return limit_bytes_ > 0; }

 private:
  long long limit_bytes_ = 0;  // per period; 0: no limit
  std::chrono::milliseconds period_{0};
  TransferClock::time_point period_start_;
  long long period_bytes_ = 0;
};

}  // namespace tq::sdk::rest
