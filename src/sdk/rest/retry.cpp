#include "sdk/rest/retry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "sdk/random_bytes.h"
#include "sdk/rest/url.h"
#include "sdk/trace/trace.h"

namespace tq::sdk::rest {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::system_clock;

bool Idempotent(const std::string& method) {
  return method == "GET" || method == "HEAD";
}

bool TransientStatus(int status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

int MonthNumber(const char* name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    if (std::strcmp(name, kMonths[i]) == 0) return i + 1;
  }
  return 0;
}

// An HTTP date in any of its three forms: "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
std::optional<Clock::time_point> ParseHTTPDate(const std::string& text) {
  char weekday[16] = "", month[4] = "", zone[4] = "";
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  bool read = std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s%n", weekday, &day, month,
                          &year, &hour, &minute, &second, zone, &used) == 8 ||
              std::sscanf(text.c_str(), "%15[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %3s%n", weekday, &day,
                          month, &year, &hour, &minute, &second, zone, &used) == 8;
  if (read) {
    if (std::strcmp(zone, "GMT") != 0) return std::nullopt;
    if (year < 100) year += year < 70 ? 2000 : 1900;
  } else {
    read = std::sscanf(text.c_str(), "%3s %3s %2d %2d:%2d:%2d %4d%n", weekday, month, &day, &hour,
                       &minute, &second, &year, &used) == 7;
  }
  if (!read || static_cast<size_t>(used) != text.size()) return std::nullopt;
  int month_number = MonthNumber(month);
  if (month_number == 0 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{year},
                                   std::chrono::month{static_cast<unsigned>(month_number)},
                                   std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

// The path of `url` without its query, for the trace.
std::string PathOf(const std::string& url) {
  URL parsed;
  if (ParseURL(url, &parsed)) return url.substr(0, url.find('?'));
  return parsed.path.empty() ? "/" : parsed.path;
}

double SystemRandom() {
  std::uint64_t bits = 0;
  RandomBytes(&bits, sizeof bits);
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

}  // namespace

std::string RetryCause(const HTTPRequest& request, const MaybeError& error,
                       const HTTPResponse& response) {
  if (error) {
    if (error->kind != ErrorKind::kTransport || response.status_code != 0) return "";
    if (error->fault == TransportFault::kConnect ||
        (error->fault == TransportFault::kNoAnswer && Idempotent(request.method))) {
      return error->reason.empty() ? error->message : error->reason;
    }
    return "";
  }
  if (Idempotent(request.method) && TransientStatus(response.status_code)) return response.status;
  return "";
}

std::optional<milliseconds> RetryAfter(const HTTPResponse& response, Clock::time_point now) {
  if (!response.header.Has("Retry-After")) return std::nullopt;
  std::string value = response.header.Get("Retry-After");
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  if (value.empty()) return std::nullopt;
  if (value.find_first_not_of("0123456789") == std::string::npos) {
    // Anything of more than nine digits is far beyond any wait that is kept.
    if (value.size() > 9) return std::chrono::hours(24 * 365);
    return std::chrono::seconds(std::stol(value));
  }
  std::optional<Clock::time_point> date = ParseHTTPDate(value);
  if (!date) return std::nullopt;
  if (*date <= now) return milliseconds(0);
  return std::chrono::duration_cast<milliseconds>(*date - now);
}

RetryingHTTPClient::RetryingHTTPClient(HTTPClient& transport)
    : now([] { return Clock::now(); }),
      sleep([](milliseconds d) { std::this_thread::sleep_for(d); }),
      random(SystemRandom),
      transport_(transport) {}

MaybeError RetryingHTTPClient::Send(const HTTPRequest& request, HTTPResponse* response) {
  const long long attempts = 1 + static_cast<long long>(retries > 0 ? retries : 0);
  milliseconds limit = budget;
  if (request.limits && request.limits->timeout.count() > 0) limit = request.limits->timeout;
  const Clock::time_point first = now();
  for (long long attempt = 1;; ++attempt) {
    MaybeError err = transport_.Send(request, response);
    if (attempt >= attempts) return err;
    std::string cause = RetryCause(request, err, *response);
    if (cause.empty()) return err;

    // Full jitter: anywhere from nothing to the doubled ceiling, so that clients that failed
    // together do not come back together.
    const double ceiling = std::ldexp(1000.0, static_cast<int>(std::min(attempt, 62LL)));
    milliseconds wait(static_cast<long long>(std::min(random() * ceiling, 1e15)));
    if (std::optional<milliseconds> asked = RetryAfter(*response, now())) {
      if (*asked > kMaxRetryAfter) return err;
      wait = *asked;
    }
    if (limit.count() > 0 && now() + wait - first > limit) return err;
    trace::Logf("Retrying %s %s in %.1fs after %s (attempt %d of %d)",
                {request.method, PathOf(request.url), static_cast<double>(wait.count()) / 1000,
                 cause, attempt + 1, attempts});
    sleep(wait);
  }
}

}  // namespace tq::sdk::rest
