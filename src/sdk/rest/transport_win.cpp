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
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

std::mutex& WinTransferLock() {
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
  if (session != nullptr) sessions->emplace(proxy, session);
  return session;
}

/// What the status callback learns about one request.
struct RequestState {
  DWORD secure_failure = 0;  // WINHTTP_CALLBACK_STATUS_FLAG_* of a failed handshake
};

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
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0,
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Narrow(std::wstring_view(text, n)) : "";
  if (text != nullptr) LocalFree(text);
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
  return static_cast<int>(std::clamp<long long>(d.count(), 1, INT_MAX));
}

/// The limits of one blocking wait and which of them is the nearest.
enum class Limit { kNone, kConnect, kHeaders, kLowSpeed, kWhole };

}  // namespace

MaybeError HTTPClient::Exchange(const HTTPRequest& request, const TransportOptions& options,
                                HTTPResponse* response, std::string* redirect) {
  *response = HTTPResponse();
  URL url;
  if (auto err = CheckExchangeURL(request, &url)) return err;
  const bool secure = url.scheme == "https";
  const int port = url.Port().empty() ? (secure ? 443 : 80) : std::atoi(url.Port().c_str());

  std::lock_guard<std::mutex> lock(WinTransferLock());
  const TransferClock::time_point start = TransferClock::now();
  // The proxy is chosen by the same rules as on every platform, not by WinHTTP's own.
  std::string proxy = ProxyForURL(url);
  std::wstring proxy_server, proxy_user, proxy_password;
  if (!proxy.empty()) {
    URL proxy_url;
    if (ParseURL(proxy, &proxy_url) || proxy_url.Hostname().empty()) {
      return ExchangeTransportError(request, Sprintf("invalid proxy URL %q", {proxy}));
    }
    if (proxy_url.scheme != "http") {
      return ExchangeTransportError(
          request, Sprintf("proxy scheme %q is not supported here", {proxy_url.scheme}));
    }
    proxy_server =
        Widen(proxy_url.host.find(':') == std::string::npos || proxy_url.host.back() == ']'
                  ? proxy_url.host + ":80"
                  : proxy_url.host);
    if (!proxy_url.userinfo.empty()) {
      size_t colon = proxy_url.userinfo.find(':');
      std::string user, password;
      QueryUnescape(proxy_url.userinfo.substr(0, colon), &user);
      if (colon != std::string::npos) {
        QueryUnescape(proxy_url.userinfo.substr(colon + 1), &password);
      }
      proxy_user = Widen(user);
      proxy_password = Widen(password);
    }
  }
  HINTERNET session = SessionFor(proxy_server);
  if (session == nullptr) {
    return ExchangeTransportError(request, "WinHTTP: " + SystemMessage(GetLastError()));
  }
  std::string hostname = url.Hostname();
  InternetHandle connection(
      WinHttpConnect(session, Widen(hostname).c_str(), static_cast<INTERNET_PORT>(port), 0));
  if (connection.get() == nullptr) {
    return ExchangeTransportError(request, SystemMessage(GetLastError()));
  }
  std::string target = url.RequestURI();
  // The URL is sent as written: it is escaped already.
  InternetHandle handle(
      WinHttpOpenRequest(connection.get(), Widen(request.method).c_str(), Widen(target).c_str(),
                         nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                         (secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                             WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
  if (handle.get() == nullptr) {
    return ExchangeTransportError(request, SystemMessage(GetLastError()));
  }
  HINTERNET h = handle.get();

  if (!proxy_user.empty() || !proxy_password.empty()) {
    WinHttpSetOption(h, WINHTTP_OPTION_PROXY_USERNAME, proxy_user.data(),
                     static_cast<DWORD>(proxy_user.size()));
    WinHttpSetOption(h, WINHTTP_OPTION_PROXY_PASSWORD, proxy_password.data(),
                     static_cast<DWORD>(proxy_password.size()));
  }
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));
  if (!request.header.Has("Accept-Encoding")) {
    DWORD all = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(h, WINHTTP_OPTION_DECOMPRESSION, &all, sizeof(all));
  }

  // Certificates are verified against the system store only. The certificates of
  // "SSL_CERT_FILE" do not widen its trust: with WinHTTP's unknown-CA check relaxed and the
  // chain checked in the status callback instead, Wine still sent the request (and its
  // token) to a server the callback had refused. A private CA goes into the system store.
  RequestState state;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&state);
  WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  WinHttpSetStatusCallback(h, &OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);

  // Time limits: the connection phase as a whole, then each wait for the answer bounded by
  // the nearest of the header, low-speed and whole-exchange limits.
  Transfer transfer;
  transfer.response = response;
  transfer.max_body = options.max_body_bytes;
  transfer.header_timeout = options.response_header_timeout;
  LowSpeedWatch speed(options, start);
  const milliseconds low_speed_period =
      speed.Enabled() ? milliseconds((options.low_speed_time.count() / 1000) * 1000)
                      : milliseconds(0);
  auto nearest = [&](bool awaiting_headers, milliseconds* wait) {
    Limit limit = Limit::kNone;
    *wait = milliseconds(INT_MAX);
    auto consider = [&](milliseconds d, Limit which) {
      if (d.count() > 0 && d < *wait) {
        *wait = d;
        limit = which;
      }
    };
    consider(low_speed_period, Limit::kLowSpeed);
    if (awaiting_headers) {
      consider(transfer.header_timeout - std::chrono::duration_cast<milliseconds>(
                                             TransferClock::now() - transfer.request_sent),
               Limit::kHeaders);
    }
    if (options.timeout.count() > 0) {
      milliseconds left =
          options.timeout - std::chrono::duration_cast<milliseconds>(TransferClock::now() - start);
      consider(std::max(left, milliseconds(1)), Limit::kWhole);
    }
    return limit;
  };
  milliseconds phase{0};
  if (options.connect_timeout.count() > 0 && options.tls_handshake_timeout.count() > 0) {
    phase = options.connect_timeout + options.tls_handshake_timeout;
  }
  if (options.timeout.count() > 0 && (phase.count() == 0 || options.timeout < phase)) {
    phase = options.timeout;
  }
  const int phase_ms = phase.count() > 0 ? ClampMillis(phase) : INT_MAX;
  // Set before the request goes out as well: some WinHTTP versions only read the waits then.
  milliseconds wait;
  Limit limit = nearest(false, &wait);
  WinHttpSetTimeouts(h, phase.count() > 0 ? phase_ms : 0, phase_ms, phase_ms, ClampMillis(wait));
  auto limit_header_wait = [&] {
    milliseconds header_wait;
    Limit header_limit = nearest(true, &header_wait);
    DWORD ms = static_cast<DWORD>(ClampMillis(header_wait));
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof(ms));
    return header_limit;
  };
  transfer.request_sent = TransferClock::now();
  limit_header_wait();

  auto timed_out = [&](Limit which) {
    switch (which) {
      case Limit::kHeaders:
        transfer.header_timeout_fired = true;
        return TransferEndReason(transfer, request);
      case Limit::kLowSpeed:
        return LowSpeedReason(options);
      case Limit::kConnect:
        return Sprintf(
            "Connection timed out after %d milliseconds",
            {static_cast<long long>(
                std::chrono::duration_cast<milliseconds>(TransferClock::now() - start).count())});
      default:
        return Sprintf(
            "Operation timed out after %d milliseconds with %d bytes received",
            {static_cast<long long>(
                 std::chrono::duration_cast<milliseconds>(TransferClock::now() - start).count()),
             static_cast<long long>(response->body.size())});
    }
  };
  bool sent = false;
  auto fail = [&](DWORD code, Limit which) {
    std::string reason = TransferEndReason(transfer, request);
    if (reason.empty() && IsTimeoutError(code)) reason = timed_out(which);
    if (reason.empty()) reason = FailureText(code, url, port, state);
    return ExchangeFailure(transfer, request, response, reason, FaultOf(code, state, sent));
  };

  // Headers exactly as given; WinHTTP adds "Host", "Content-Length" and "Connection".
  std::string lines;
  for (const auto& [name, values] : request.header.Fields()) {
    for (const std::string& value : values) lines += name + ": " + value + "\r\n";
  }
  std::wstring headers = Widen(lines);
  const std::string& method = request.method;
  bool send_body = method != "HEAD" && (!request.body.empty() || method == "POST" ||
                                        method == "PUT" || method == "PATCH");
  DWORD body_size = send_body ? static_cast<DWORD>(request.body.size()) : 0;
  if (!WinHttpSendRequest(h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          static_cast<DWORD>(headers.size()),
                          body_size > 0 ? const_cast<char*>(request.body.data()) : nullptr,
                          body_size, body_size, 0)) {
    return fail(GetLastError(), Limit::kConnect);
  }
  sent = true;
  transfer.request_started = true;
  transfer.request_sent = TransferClock::now();
  limit = limit_header_wait();
  if (!WinHttpReceiveResponse(h, nullptr)) return fail(GetLastError(), limit);

  DWORD size = 0;
  WinHttpQueryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(GetLastError(), Limit::kNone);
  }
  raw.resize(size / sizeof(wchar_t));
  try {
    std::string text = Narrow(raw);
    for (size_t begin = 0; begin < text.size();) {
      size_t end = text.find("\r\n", begin);
      if (end == std::string::npos) end = text.size();
      if (end > begin) ReadHeaderLine(&transfer, std::string_view(text).substr(begin, end - begin));
      begin = end + 2;
    }
    ReadHeaderLine(&transfer, "");
  } catch (...) {  // only an allocation can fail here
    transfer.out_of_memory = true;
    return fail(ERROR_NOT_ENOUGH_MEMORY, Limit::kNone);
  }

  if (method != "HEAD") {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      limit = nearest(false, &wait);
      DWORD wait_ms = static_cast<DWORD>(ClampMillis(wait));
      WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait_ms, sizeof(wait_ms));
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(h, &available)) return fail(GetLastError(), limit);
      if (available == 0) break;
      DWORD read = 0;
      if (!WinHttpReadData(h, buffer.data(),
                           std::min<DWORD>(available, static_cast<DWORD>(buffer.size())), &read)) {
        return fail(GetLastError(), limit);
      }
      if (read == 0) break;
      if (!AppendBody(&transfer, buffer.data(), read)) return fail(0, Limit::kNone);
      if (!speed.Received(read, TransferClock::now())) {
        return fail(ERROR_WINHTTP_TIMEOUT, Limit::kLowSpeed);
      }
      if (options.timeout.count() > 0 && TransferClock::now() - start > options.timeout) {
        return fail(ERROR_WINHTTP_TIMEOUT, Limit::kWhole);
      }
    }
  }

  if (IsRedirectStatus(response->status_code)) {
    std::string location = response->header.Get("Location");
    if (!location.empty()) *redirect = ResolveRedirect(url, location);
  }
  return std::nullopt;
}

void SetCurlLibraryName(const std::string&) {
  // WinHTTP is part of the system: there is no library to name.
}

}  // namespace tq::sdk::rest
