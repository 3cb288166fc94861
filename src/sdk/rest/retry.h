// Trying an exchange again after a transient failure: which failures count, how long to
// wait before the next attempt, and a client that does so around any transport.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "sdk/error.h"
#include "sdk/rest/http_message.h"
#include "sdk/rest/transport.h"

namespace tq::sdk::rest {

/// The longest "Retry-After" that is waited for; a longer one ends the retries.
inline constexpr std::chrono::seconds kMaxRetryAfter{10};

/// What made an attempt fail in a way worth another: the status line of an answer ("503
/// Service Unavailable") or the reason of a connection fault; "" when the outcome stands.
/// Any method is tried again when the connection could not be made (nothing was sent);
/// GET and HEAD also when the connection ended before any byte of the answer, or the
/// answer is 429, 502, 503 or 504. Nothing else is: not a time-out, a certificate, a
/// library, a redirect, another status, nor anything after part of the answer arrived.
std::string RetryCause(const HTTPRequest& request, const MaybeError& error,
                       const HTTPResponse& response);

/// The wait an answer's "Retry-After" asks for, as whole seconds or an HTTP date (a date
/// in the past asks for none); nothing when the header is absent or unreadable.
std::optional<std::chrono::milliseconds> RetryAfter(const HTTPResponse& response,
                                                    std::chrono::system_clock::time_point now);

/// Sends through another client and makes up to `retries` more attempts of an exchange
/// whose `RetryCause` is not empty. Before attempt n it waits a random time from 0 to
/// 2^(n-1) seconds, or what a "Retry-After" of at most `kMaxRetryAfter` asks for (a longer
/// one ends the retries); no attempt starts whose wait would end more than the budget
/// after the first attempt began. Each retry writes one trace line. The outcome is the
/// last attempt's.
class RetryingHTTPClient : public HTTPClient {
 public:
  explicit RetryingHTTPClient(HTTPClient& transport);

  MaybeError Send(const HTTPRequest& request, HTTPResponse* response) override;

  /// How many more attempts a failed one may get; 0 or less: none.
  int retries = 2;
  /// How long after the first attempt began the last wait may end; zero or less: no
  /// limit. A request with an overall time-out of its own has that as its budget.
  std::chrono::milliseconds budget{30000};
  /// The clock, the wait, and a random number from 0 up to 1: the seams of tests.
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<double()> random;

 private:
  HTTPClient& transport_;
};

}  // namespace tq::sdk::rest
