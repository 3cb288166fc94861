#include "sdk/rest/transport.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "sdk/encoding/sprintf.h"
#include "sdk/rest/exchange.h"
#include "sdk/rest/proxy.h"
#include "sdk/rest/url.h"
#include "sdk/wide_text.h"

namespace tq::sdk::rest {
namespace {

using std::chrono::milliseconds;

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

std::mutex& WinTransferLock() {
  // Allocated and never freed, so the lock stays usable while static objects are destroyed at
  // exit.
  static std::mutex* mu = new std::mutex();
  return *mu;
}

// One session per proxy ("" for none) for the process, so that every client shares its
// connection pool. A session rather than a request names the proxy, which every WinHTTP
// honours. Never closed: idle connections are closed by the end of the process. Called
// under the transfer lock.
HINTERNET SessionFor(const std::wstring& proxy) {
  static auto* sessions = new std::map<std::wstring, HINTERNET>();
  auto found = sessions->find(proxy);
  if (found != sessions->end()) return found->second;
  HINTERNET session = proxy.empty() ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
                                    : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                                  proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
  // Only a session that opened is remembered, so after a failure the next exchange tries again.
  if (session != nullptr) sessions->emplace(proxy, session);
  return session;
}

/// What the status callback learns about one request.
struct RequestState {
  DWORD secure_failure = 0;  // WINHTTP_CALLBACK_STATUS_FLAG_* of a failed handshake
};

// Keeps the flags that say which certificate check failed. The error code of the failed send may
// only say that the handshake failed, so `FailureText` and `IsCertificateFault` consult these
// flags too.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD info_length) {
  auto* state = reinterpret_cast<RequestState*>(context);
  if (state == nullptr || status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || info == nullptr ||
      info_length < sizeof(DWORD)) {
    return;
  }
  state->secure_failure = *static_cast<DWORD*>(info);
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // WinHTTP's own codes have their texts in winhttp.dll, and the system table serves the others.
  // Inserts are ignored because no arguments are passed for placeholders. The buffer is allocated
  // by the call, hence the `LocalFree` below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0,
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Narrow(std::wstring_view(text, n)) : "";
  if (text != nullptr) LocalFree(text);
  // The text gets embedded in longer messages, so its ending goes: "Access is denied.\r\n" becomes
  // "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? Sprintf("WinHTTP error %d", {static_cast<long long>(code)}) : message;
}

// Some WinHTTP versions (Wine's) pass the socket's own error on.
bool IsTimeoutError(DWORD code) {
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT;
}

// Lists only codes that name a certificate problem. `ERROR_WINHTTP_SECURE_FAILURE` is absent
// because it is general; it counts only together with callback flags.
bool IsCertificateError(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return true;
    default:
      return false;
  }
}

// The reason for a failed call, worded as the libcurl transport words the same failures.
std::string FailureText(DWORD code, const URL& url, int port, const RequestState& state) {
  // Several flags can be set at once and the first test that matches decides: authority, then host
  // name, then date. An expired certificate for the wrong host is thus reported as a name
  // mismatch.
  DWORD flags = state.secure_failure;
  if (code == ERROR_WINHTTP_SECURE_INVALID_CA ||
      (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) != 0) {
    return "SSL certificate problem: unable to get local issuer certificate";
  }
  if (code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
      (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0) {
    return Sprintf("SSL: no alternative certificate subject name matches target host name %q",
                   {url.Hostname()});
  }
  if (code == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID ||
      (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) != 0) {
    return "SSL certificate problem: certificate has expired";
  }
  if (IsCertificateError(code) || (code == ERROR_WINHTTP_SECURE_FAILURE && flags != 0)) {
    return "SSL certificate problem: " + SystemMessage(code);
  }
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
      return Sprintf("Failed to connect to %s port %d: Couldn't connect to server",
                     {url.Hostname(), static_cast<long long>(port)});
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Could not resolve host: " + url.Hostname();
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
      return "Recv failure: Connection reset by peer";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "Weird server reply";
    // Reached only when the callback left no flags; with flags set, the certificate branch above
    // has already returned.
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "TLS connect error: " + SystemMessage(code);
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      // Wine reports an unverifiable certificate this way too, without saying which.
      return "TLS connect error: the secure channel could not be set up";
    default:
      return SystemMessage(code);
  }
}

bool IsCertificateFault(DWORD code, const RequestState& state) {
  return IsCertificateError(code) ||
         (code == ERROR_WINHTTP_SECURE_FAILURE && state.secure_failure != 0);
}

// Which kind of failure ended the exchange, for the retry rule: a connection that failed
// or ended before the request was handed over (`sent` false) is kConnect, one that ended
// after it is kNoAnswer. A broken secure channel is left alone: Wine reports an
// unverifiable certificate that way too.
TransportFault FaultOf(DWORD code, const RequestState& state, bool sent) {
  if (IsCertificateFault(code, state)) return TransportFault::kCertificate;
  if (IsTimeoutError(code)) return TransportFault::kTimeout;
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case ERROR_WINHTTP_SECURE_FAILURE:
      return sent ? TransportFault::kNoAnswer : TransportFault::kConnect;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return sent ? TransportFault::kNoAnswer : TransportFault::kOther;
    default:
      return TransportFault::kOther;
  }
}

int ClampMillis(milliseconds d) {
  // The lower bound is 1 because WinHTTP reads a time-out of 0 as no limit at all. A remainder of
  // -20 ms becomes 1, and 3000000000 ms becomes `INT_MAX`.
  return static_cast<int>(std::clamp<long long>(d.count(), 1, INT_MAX));
}

/// The limits of one blocking wait and which of them is the nearest.
enum class Limit { kNone, kConnect, kHeaders, kLowSpeed, kWhole };

// The proxy as WinHTTP takes it: "host:port" and the credentials, all empty for none.
struct ProxySettings {
  std::wstring server, user, password;
};

// The proxy is chosen by the same rules as on every platform, not by WinHTTP's own.
MaybeError ReadProxy(const HTTPRequest& request, const URL& url, ProxySettings* out) {
  std::string proxy = ProxyForURL(url);
  if (proxy.empty()) return std::nullopt;
  URL proxy_url;
  if (ParseURL(proxy, &proxy_url) || proxy_url.Hostname().empty()) {
    return ExchangeTransportError(request, Sprintf("invalid proxy URL %q", {proxy}));
  }
  if (proxy_url.scheme != "http") {
    return ExchangeTransportError(
        request, Sprintf("proxy scheme %q is not supported here", {proxy_url.scheme}));
  }
  out->server = Widen(proxy_url.host.find(':') == std::string::npos || proxy_url.host.back() == ']'
                          ? proxy_url.host + ":80"
                          : proxy_url.host);
  if (!proxy_url.userinfo.empty()) {
    size_t colon = proxy_url.userinfo.find(':');
    std::string user, password;
    QueryUnescape(proxy_url.userinfo.substr(0, colon), &user);
    if (colon != std::string::npos) QueryUnescape(proxy_url.userinfo.substr(colon + 1), &password);
    out->user = Widen(user);
    out->password = Widen(password);
  }
  return std::nullopt;
}

// One exchange on WinHTTP, step by step: open, send, receive the headers, read the body.
class WinExchange {
 public:
  WinExchange(const HTTPRequest& request, const TransportOptions& options, const URL& url,
              HTTPResponse* response)
      : request_(request),
        options_(options),
        url_(url),
        secure_(url.scheme == "https"),
        port_(url.Port().empty() ? (secure_ ? 443 : 80) : std::atoi(url.Port().c_str())),
        response_(response),
        start_(TransferClock::now()),
        speed_(options, start_) {
    transfer_.response = response;
    transfer_.max_body = options.max_body_bytes;
    transfer_.header_timeout = options.response_header_timeout;
  }

  MaybeError Open(const ProxySettings& proxy);
  void SetOptions(const ProxySettings& proxy);
  void SetTimeLimits();
  MaybeError Send();
  MaybeError ReceiveHeaders();
  MaybeError ReadBody();

 private:
  Limit Nearest(bool awaiting_headers, milliseconds* wait) const;
  Limit LimitHeaderWait();
  std::string TimedOut(Limit which);
  Error Fail(DWORD code, Limit which);

  const HTTPRequest& request_;
  const TransportOptions& options_;
  const URL& url_;
  const bool secure_;
  const int port_;
  HTTPResponse* response_;
  const TransferClock::time_point start_;
  Transfer transfer_;
  LowSpeedWatch speed_;
  RequestState state_;
  InternetHandle connection_;
  InternetHandle handle_;
  bool sent_ = false;
};

MaybeError WinExchange::Open(const ProxySettings& proxy) {
  HINTERNET session = SessionFor(proxy.server);
  if (session == nullptr) {
    return ExchangeTransportError(request_, "WinHTTP: " + SystemMessage(GetLastError()));
  }
  connection_ = InternetHandle(WinHttpConnect(session, Widen(url_.Hostname()).c_str(),
                                              static_cast<INTERNET_PORT>(port_), 0));
  if (connection_.get() == nullptr) {
    return ExchangeTransportError(request_, SystemMessage(GetLastError()));
  }
  // The URL is sent as written: it is escaped already.
  handle_ = InternetHandle(WinHttpOpenRequest(
      connection_.get(), Widen(request_.method).c_str(), Widen(url_.RequestURI()).c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      (secure_ ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
          WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
  if (handle_.get() == nullptr) {
    return ExchangeTransportError(request_, SystemMessage(GetLastError()));
  }
  return std::nullopt;
}

void WinExchange::SetOptions(const ProxySettings& proxy) {
  HINTERNET h = handle_.get();
  if (!proxy.user.empty() || !proxy.password.empty()) {
    WinHttpSetOption(h, WINHTTP_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(proxy.user.data()),
                     static_cast<DWORD>(proxy.user.size()));
    WinHttpSetOption(h, WINHTTP_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(proxy.password.data()),
                     static_cast<DWORD>(proxy.password.size()));
  }
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));
  if (!request_.header.Has("Accept-Encoding")) {
    DWORD all = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(h, WINHTTP_OPTION_DECOMPRESSION, &all, sizeof(all));
  }
  // Certificates are verified against the system store only. The certificates of
  // "SSL_CERT_FILE" do not widen its trust: with WinHTTP's unknown-CA check relaxed and the
  // chain checked in the status callback instead, Wine still sent the request (and its
  // token) to a server the callback had refused. A private CA goes into the system store.
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&state_);
  WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  WinHttpSetStatusCallback(h, &OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
}

// The nearest of the header, low-speed and whole-exchange limits of the next wait.
Limit WinExchange::Nearest(bool awaiting_headers, milliseconds* wait) const {
  Limit limit = Limit::kNone;
  *wait = milliseconds(INT_MAX);
  auto consider = [&](milliseconds d, Limit which) {
    if (d.count() > 0 && d < *wait) {
      *wait = d;
      limit = which;
    }
  };
  if (speed_.Enabled()) {
    consider(milliseconds((options_.low_speed_time.count() / 1000) * 1000), Limit::kLowSpeed);
  }
  if (awaiting_headers) {
    consider(transfer_.header_timeout - std::chrono::duration_cast<milliseconds>(
                                            TransferClock::now() - transfer_.request_sent),
             Limit::kHeaders);
  }
  if (options_.timeout.count() > 0) {
    milliseconds left =
        options_.timeout - std::chrono::duration_cast<milliseconds>(TransferClock::now() - start_);
    consider(std::max(left, milliseconds(1)), Limit::kWhole);
  }
  return limit;
}

Limit WinExchange::LimitHeaderWait() {
  milliseconds header_wait;
  Limit header_limit = Nearest(true, &header_wait);
  DWORD ms = static_cast<DWORD>(ClampMillis(header_wait));
  WinHttpSetOption(handle_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof(ms));
  return header_limit;
}

// The connection phase as a whole, then each wait for the answer bounded by the nearest
// limit. Set before the request goes out as well: some WinHTTP versions only read the
// waits then.
void WinExchange::SetTimeLimits() {
  milliseconds phase = ConnectPhaseLimit(options_);
  if (options_.timeout.count() > 0 && (phase.count() == 0 || options_.timeout < phase)) {
    phase = options_.timeout;
  }
  const int phase_ms = phase.count() > 0 ? ClampMillis(phase) : INT_MAX;
  milliseconds wait;
  Nearest(false, &wait);
  WinHttpSetTimeouts(handle_.get(), phase.count() > 0 ? phase_ms : 0, phase_ms, phase_ms,
                     ClampMillis(wait));
  transfer_.request_sent = TransferClock::now();
  LimitHeaderWait();
}

std::string WinExchange::TimedOut(Limit which) {
  const long long elapsed =
      std::chrono::duration_cast<milliseconds>(TransferClock::now() - start_).count();
  switch (which) {
    case Limit::kHeaders:
      transfer_.header_timeout_fired = true;
      return TransferEndReason(transfer_, request_);
    case Limit::kLowSpeed:
      return LowSpeedReason(options_);
    case Limit::kConnect:
      return Sprintf("Connection timed out after %d milliseconds", {elapsed});
    default:
      return Sprintf("Operation timed out after %d milliseconds with %d bytes received",
                     {elapsed, static_cast<long long>(response_->body.size())});
  }
}

Error WinExchange::Fail(DWORD code, Limit which) {
  std::string reason = TransferEndReason(transfer_, request_);
  if (reason.empty() && IsTimeoutError(code)) reason = TimedOut(which);
  if (reason.empty()) reason = FailureText(code, url_, port_, state_);
  return ExchangeFailure(transfer_, request_, response_, reason, FaultOf(code, state_, sent_));
}

// Headers exactly as given; WinHTTP adds "Host", "Content-Length" and "Connection".
MaybeError WinExchange::Send() {
  std::string lines;
  for (const auto& [name, values] : request_.header.Fields()) {
    for (const std::string& value : values) lines += name + ": " + value + "\r\n";
  }
  std::wstring headers = Widen(lines);
  DWORD body_size = SendsBody(request_) ? static_cast<DWORD>(request_.body.size()) : 0;
  if (!WinHttpSendRequest(handle_.get(),
                          headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          static_cast<DWORD>(headers.size()),
                          body_size > 0 ? const_cast<char*>(request_.body.data()) : nullptr,
                          body_size, body_size, 0)) {
    return Fail(GetLastError(), Limit::kConnect);
  }
  sent_ = true;
  transfer_.request_started = true;
  transfer_.request_sent = TransferClock::now();
  return std::nullopt;
}

MaybeError WinExchange::ReceiveHeaders() {
  HINTERNET h = handle_.get();
  Limit limit = LimitHeaderWait();
  if (!WinHttpReceiveResponse(h, nullptr)) return Fail(GetLastError(), limit);
  DWORD size = 0;
  WinHttpQueryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return Fail(GetLastError(), Limit::kNone);
  }
  raw.resize(size / sizeof(wchar_t));
  try {
    std::string text = Narrow(raw);
    for (size_t begin = 0; begin < text.size();) {
      size_t end = text.find("\r\n", begin);
      if (end == std::string::npos) end = text.size();
      if (end > begin)
        ReadHeaderLine(&transfer_, std::string_view(text).substr(begin, end - begin));
      begin = end + 2;
    }
    ReadHeaderLine(&transfer_, "");
  } catch (...) {  // only an allocation can fail here
    transfer_.out_of_memory = true;
    return Fail(ERROR_NOT_ENOUGH_MEMORY, Limit::kNone);
  }
  return std::nullopt;
}

MaybeError WinExchange::ReadBody() {
  if (request_.method == "HEAD") return std::nullopt;
  HINTERNET h = handle_.get();
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    milliseconds wait;
    Limit limit = Nearest(false, &wait);
    DWORD wait_ms = static_cast<DWORD>(ClampMillis(wait));
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait_ms, sizeof(wait_ms));
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h, &available)) return Fail(GetLastError(), limit);
    if (available == 0) return std::nullopt;
    DWORD read = 0;
    if (!WinHttpReadData(h, buffer.data(),
                         std::min<DWORD>(available, static_cast<DWORD>(buffer.size())), &read)) {
      return Fail(GetLastError(), limit);
    }
    if (read == 0) return std::nullopt;
    if (!AppendBody(&transfer_, buffer.data(), read)) return Fail(0, Limit::kNone);
    if (!speed_.Received(read, TransferClock::now())) {
      return Fail(ERROR_WINHTTP_TIMEOUT, Limit::kLowSpeed);
    }
    if (options_.timeout.count() > 0 && TransferClock::now() - start_ > options_.timeout) {
      return Fail(ERROR_WINHTTP_TIMEOUT, Limit::kWhole);
    }
  }
}

}  // namespace

MaybeError HTTPClient::Exchange(const HTTPRequest& request, const TransportOptions& options,
                                HTTPResponse* response, std::string* redirect) {
  *response = HTTPResponse();
  URL url;
  if (auto err = CheckExchangeURL(request, &url)) return err;
  std::lock_guard<std::mutex> lock(WinTransferLock());
  WinExchange exchange(request, options, url, response);
  ProxySettings proxy;
  if (MaybeError err = ReadProxy(request, url, &proxy)) return err;
  if (MaybeError err = exchange.Open(proxy)) return err;
  exchange.SetOptions(proxy);
  exchange.SetTimeLimits();
  if (MaybeError err = exchange.Send()) return err;
  if (MaybeError err = exchange.ReceiveHeaders()) return err;
  if (MaybeError err = exchange.ReadBody()) return err;
  if (IsRedirectStatus(response->status_code)) {
    std::string location = response->header.Get("Location");
    if (!location.empty()) *redirect = ResolveRedirect(url, location);
  }
  return std::nullopt;
}

}  // namespace tq::sdk::rest
