#include "sdk/rest/exchange.h"

#include <cctype>
#include <cstdlib>

#include "sdk/encoding/sprintf.h"
#include "sdk/huge_pages.h"

namespace tq::sdk::rest {
namespace {

// Room for the whole body as announced (a compressed body's length is a first guess), plus
// the little a JSON parser may read past the end, so a large answer is not copied as it grows.
void ReserveBody(const Transfer& transfer) {
  const std::string length = transfer.response->header.Get("Content-Length");
  // A number of 18 decimal digits still fits in 64 bits. Without a usable length the body simply
  // grows as it arrives.
  if (length.empty() || length.size() > 18) return;
  char* end = nullptr;
  unsigned long long n = std::strtoull(length.c_str(), &end, 10);
  if (*end != '\0') return;
  // The announced length is the server's word, so it reserves no more than the size limit allows.
  if (transfer.max_body != 0 && n > transfer.max_body) n = transfer.max_body;
  transfer.response->body.reserve(n + 64);
  // Comes after reserve, which may move the buffer to a new address.
  AdviseHugePages(transfer.response->body.data(), transfer.response->body.capacity());
}

// Strips blanks and tabs in front, and any white space behind, which includes the CR LF of a
// header line.
std::string TrimLine(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

bool AppendBody(Transfer* transfer, const char* data, size_t n) noexcept {
  try {
    if (transfer->response->body.empty()) ReserveBody(*transfer);
    if (transfer->max_body != 0 && transfer->response->body.size() + n > transfer->max_body) {
      transfer->too_large = true;
      return false;
    }
    std::string& body = transfer->response->body;
    KeepPagesAhead(&transfer->body_pages, body.data(), body.size() + n, body.capacity());
    body.append(data, n);
  } catch (...) {  // only an allocation can fail here
    transfer->out_of_memory = true;
    return false;
  }
  return true;
}

void ReadHeaderLine(Transfer* transfer, std::string_view line) {
  HTTPResponse* response = transfer->response;
  transfer->answer_started = true;
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim or redirect answer's headers are dropped.
    size_t space = line.find(' ');
    std::string proto(line.substr(0, space));
    if (proto == "HTTP/2") proto = "HTTP/2.0";
    std::string rest = space == std::string_view::npos ? "" : TrimLine(line.substr(space + 1));
    response->proto = proto;
    response->status_code = std::atoi(rest.c_str());
    size_t reason = rest.find(' ');
    std::string text = reason == std::string::npos ? "" : TrimLine(rest.substr(reason + 1));
    if (text.empty()) text = StatusText(response->status_code);
    response->status = std::to_string(response->status_code) + (text.empty() ? "" : " " + text);
    response->header = Header();
    transfer->headers_done = false;
    return;
  }
  std::string trimmed = TrimLine(line);
  if (trimmed.empty()) {
    transfer->headers_done = true;
    if (response->status_code >= 200) transfer->awaiting_headers = false;
    return;
  }
  size_t colon = trimmed.find(':');
  if (colon != std::string::npos) {
    response->header.Add(TrimLine(std::string_view(trimmed).substr(0, colon)),
                         TrimLine(std::string_view(trimmed).substr(colon + 1)));
  }
}

bool SendsBody(const HTTPRequest& request) {
  const std::string& method = request.method;
  return method != "HEAD" &&
         (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH");
}

std::chrono::milliseconds ConnectPhaseLimit(const TransportOptions& options) {
  if (options.connect_timeout.count() > 0 && options.tls_handshake_timeout.count() > 0)
    return options.connect_timeout + options.tls_handshake_timeout;
  return std::chrono::milliseconds(0);
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string ResolveRedirect(const URL& base, const std::string& location) {
  URL target;
  // ParseURL returns an error or nothing, so "!" means success. A location with its own scheme is
  // already absolute and is returned unchanged.
  if (!ParseURL(location, &target) && !target.scheme.empty()) return location;
  if (location.rfind("//", 0) == 0) return base.scheme + ":" + location;
  std::string origin = base.scheme + "://" + base.host;
  if (location.empty()) return origin + base.RequestURI();
  if (location[0] == '/') return origin + location;
  if (location[0] == '?') return origin + (base.path.empty() ? "/" : base.path) + location;
  // Keeps the base path up to its last slash: "/a/b" with location "c" gives "/a/" and then
  // "/a/c". Without a slash rfind returns npos, npos + 1 wraps to 0, and the directory is empty.
  std::string dir = base.path.substr(0, base.path.rfind('/') + 1);
  return origin + (dir.empty() ? "/" : dir) + location;
}

std::string MethodWord(const std::string& method) {
  std::string word = method;
  for (size_t i = 0; i < word.size(); ++i) {
    // toupper and tolower are undefined for negative values, which a plain char may hold.
    unsigned char c = static_cast<unsigned char>(word[i]);
    word[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return word;
}

Error ExchangeTransportError(const HTTPRequest& request, const std::string& reason,
                             TransportFault fault) {
  Error e = MakeError(Sprintf("%s %q: %s", {MethodWord(request.method), request.url, reason}));
  e.kind = ErrorKind::kTransport;
  e.url = request.url;
  e.fault = fault;
  if (fault != TransportFault::kOther) e.reason = reason;
  return e;
}

MaybeError CheckExchangeURL(const HTTPRequest& request, URL* url) {
  // The checks run in order: syntax, scheme, host. On success the caller's `url` holds the parsed
  // parts.
  if (auto err = ParseURL(request.url, url)) return ExchangeTransportError(request, err->message);
  if (url->scheme != "http" && url->scheme != "https") {
    return ExchangeTransportError(request,
                                  Sprintf("unsupported protocol scheme %q", {url->scheme}));
  }
  if (url->Hostname().empty())
    return ExchangeTransportError(request, "http: no Host in request URL");
  return std::nullopt;
}

std::string TransferEndReason(const Transfer& transfer, const HTTPRequest& request) {
  if (transfer.header_timeout_fired) return "net/http: timeout awaiting response headers";
  if (transfer.out_of_memory) {
    return Sprintf("out of memory while reading the answer from %s", {request.url});
  }
  if (transfer.too_large) {
    // Shifting by 20 divides by 1,048,576, so a limit of 10,485,760 bytes reads as 10 MiB.
    return Sprintf("the answer from %s is larger than %d MiB",
                   {request.url, static_cast<long long>(transfer.max_body >> 20)});
  }
  return "";
}

std::string LowSpeedReason(const TransportOptions& options) {
  // Divides milliseconds down to whole seconds as LowSpeedWatch does, so the text names the period
  // that was really used.
  return Sprintf(
      "timeout: the answer came slower than %d bytes per second for %d seconds",
      {options.low_speed_bytes, static_cast<long long>(options.low_speed_time.count() / 1000)});
}

Error ExchangeFailure(const Transfer& transfer, const HTTPRequest& request, HTTPResponse* response,
                      const std::string& reason, TransportFault fault) {
  if (transfer.headers_done && response->status_code >= 200) {
    Error e = MakeError(reason);  // the answer arrived but its body could not be read
    e.fault = fault;
    return e;
  }
  *response = HTTPResponse();
  if (fault == TransportFault::kNoAnswer && transfer.answer_started) fault = TransportFault::kOther;
  return ExchangeTransportError(request, reason, fault);
}

LowSpeedWatch::LowSpeedWatch(const TransportOptions& options, TransferClock::time_point start)
    : period_start_(start) {
  // Whole seconds, as the limit has always been counted.
  long long seconds = options.low_speed_time.count() / 1000;
  // 1000 bytes per second for 30 seconds gives a limit of 30,000 bytes per period. A time under
  // one second rounds to 0 and leaves the watch off.
  if (options.low_speed_bytes > 0 && seconds > 0) {
    limit_bytes_ = options.low_speed_bytes * seconds;
    period_ = std::chrono::seconds(seconds);
  }
}

bool LowSpeedWatch::Received(size_t n, TransferClock::time_point now) {
  if (limit_bytes_ == 0) return true;
  period_bytes_ += static_cast<long long>(n);
  // A period is judged only by a call made at or after its end, so a stalled exchange is noticed
  // only if the caller also reports 0 bytes while waiting.
  if (now - period_start_ < period_) return true;
  if (period_bytes_ < limit_bytes_) return false;
  // The next period starts at this call with a fresh count; a surplus from the last one is not
  // carried over.
  period_start_ = now;
  period_bytes_ = 0;
  return true;
}

}  // namespace tq::sdk::rest
