#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "sdk/rest/curl_library.h"
#include "sdk/rest/exchange.h"
#include "sdk/rest/proxy.h"
#include "sdk/rest/transport.h"
#include "sdk/rest/trust_store.h"
#include "sdk/rest/url.h"

namespace tq::sdk::rest {
namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
  size_t n = size * count;
  // Anything but `n` ends the transfer.
  return AppendBody(static_cast<Transfer*>(user), data, n) ? n : 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    ReadHeaderLine(transfer, std::string_view(data, size * count));
    return size * count;
  } catch (...) {  // only an allocation can fail here
    transfer->out_of_memory = true;
    return 0;  // anything but the line's length ends the transfer
  }
}

int OnPrerequest(void* user, char*, char*, int, int) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->request_sent = TransferClock::now();
  transfer->awaiting_headers = true;
  transfer->request_started = true;
  return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->header_timeout.count() > 0 && transfer->awaiting_headers &&
      TransferClock::now() - transfer->request_sent > transfer->header_timeout) {
    transfer->header_timeout_fired = true;
    return 1;
  }
  return 0;
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The peer's certificate (or the proxy's) could not be verified: unknown authority,
// expired, issued for another host, or the trusted authorities could not be read.
bool IsCertificateFailure(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

// Which kind of failure ended the transfer, for the retry rule: a connection that failed
// or ended before the request went out (the pre-request callback had not run) is
// kConnect, one that ended after it is kNoAnswer.
TransportFault FaultOf(CURLcode code, const Transfer& transfer) {
  if (IsCertificateFailure(code)) return TransportFault::kCertificate;
  if (code == CURLE_OPERATION_TIMEDOUT || transfer.header_timeout_fired)
    return TransportFault::kTimeout;
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return transfer.request_started ? TransportFault::kNoAnswer : TransportFault::kConnect;
    default:
      return TransportFault::kOther;
  }
}

long Millis(std::chrono::milliseconds d) {
  return static_cast<long>(d.count());
}

class HeaderList {
 public:
  explicit HeaderList(const CurlLibrary* curl) : curl_(curl) {}
  ~HeaderList() { curl_->slist_free_all(list_); }
  void Append(const std::string& line) { list_ = curl_->slist_append(list_, line.c_str()); }
  curl_slist* get() const { return list_; }

 private:
  const CurlLibrary* curl_;
  curl_slist* list_ = nullptr;
};

// Chosen again only when "SSL_CERT_FILE" or "SSL_CERT_DIR" changed; called under the
// shared transfer's lock.
const TrustStore& CurrentTrustStore() {
  static bool chosen = false;
  static std::string file, dir;
  static TrustStore store;
  std::string new_file = EnvText("SSL_CERT_FILE"), new_dir = EnvText("SSL_CERT_DIR");
  if (!chosen || new_file != file || new_dir != dir) {
    chosen = true;
    file = new_file;
    dir = new_dir;
    store = ChooseTrustStore(file, dir, SystemTrustStoreProbe());
  }
  return store;
}

std::mutex& SharedTransferLock() {
  static std::mutex* mu = new std::mutex();
  return *mu;
}

// Every client of the process sends through one transfer handle, so that they share its
// connection cache, TLS sessions and loaded certificate store: the endpoint validation and
// a command's own request travel on one connection. Never cleaned up: idle connections
// are closed by the end of the process.
CURL* SharedTransfer(const CurlLibrary* curl) {
  static CURL* handle = nullptr;
  if (handle == nullptr) handle = curl->easy_init();
  return handle;
}

// Method and body: a body goes with POST, PUT and PATCH always, with other methods when
// there is one (`SendsBody`).
void SetMethodAndBody(const CurlLibrary* curl, CURL* h, const HTTPRequest& request) {
  const std::string& method = request.method;
  const bool send_body = SendsBody(request);
  if (method == "HEAD") {
    curl->easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl->easy_setopt(h, CURLOPT_POST, 1L);
  } else if (method != "GET" || send_body) {
    curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (send_body) {
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
}

// Headers exactly as given: libcurl's own "Accept", "Expect" and form "Content-Type" are
// suppressed; an empty value is sent as an empty field.
void SetHeaders(const CurlLibrary* curl, CURL* h, const HTTPRequest& request, HeaderList* headers) {
  for (const auto& [name, values] : request.header.Fields()) {
    for (const std::string& value : values) {
      headers->Append(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  if (!request.header.Has("Accept")) headers->Append("Accept:");
  if (!request.header.Has("Expect")) headers->Append("Expect:");
  if (SendsBody(request) && !request.header.Has("Content-Type")) headers->Append("Content-Type:");
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers->get());
  if (!request.header.Has("Accept-Encoding")) curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
}

void SetLimits(const CurlLibrary* curl, CURL* h, const TransportOptions& options) {
  if (std::chrono::milliseconds phase = ConnectPhaseLimit(options); phase.count() > 0)
    curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Millis(phase));
  if (options.timeout.count() > 0)
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, Millis(options.timeout));
  const long low_speed_seconds = Millis(options.low_speed_time) / 1000;
  if (options.low_speed_bytes > 0 && low_speed_seconds > 0) {
    curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
    curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, low_speed_seconds);
  }
  if (options.keep_alive.count() > 0) {
    long seconds = std::max(1L, Millis(options.keep_alive) / 1000);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPIDLE, seconds);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPINTVL, seconds);
  }
  curl->easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, Millis(options.expect_continue_timeout));
  if (options.max_idle_connections > 0) {
    curl->easy_setopt(h, CURLOPT_MAXCONNECTS, static_cast<long>(options.max_idle_connections));
  }
  if (options.idle_connection_timeout.count() > 0) {
    curl->easy_setopt(h, CURLOPT_MAXAGE_CONN,
                      std::max(1L, Millis(options.idle_connection_timeout) / 1000));
  }
}

// Certificates are always verified. Where the system has a hashed directory it is used
// rather than the bundle file, which costs tens of milliseconds to read in every process.
void SetTrust(const CurlLibrary* curl, CURL* h) {
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl->easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const TrustStore& store = CurrentTrustStore();
  if (store.file.empty() && store.directory.empty()) return;
  const char* file = store.file.empty() ? nullptr : store.file.c_str();
  const char* dir = store.directory.empty() ? nullptr : store.directory.c_str();
  curl->easy_setopt(h, CURLOPT_CAINFO, file);
  curl->easy_setopt(h, CURLOPT_CAPATH, dir);
  curl->easy_setopt(h, CURLOPT_PROXY_CAINFO, file);
  curl->easy_setopt(h, CURLOPT_PROXY_CAPATH, dir);
}

// The proxy is chosen here ("" means a direct connection); libcurl must not apply its own
// reading of "NO_PROXY" on top, which knows no ports and proxies loopback addresses.
void SetProxy(const CurlLibrary* curl, CURL* h, const URL& url) {
  std::string proxy = ProxyForURL(url);
  curl->easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl->easy_setopt(h, CURLOPT_NOPROXY, "");
}

void SetCallbacks(const CurlLibrary* curl, CURL* h, Transfer* transfer, char* error_buffer) {
  curl->easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, transfer);
  curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl->easy_setopt(h, CURLOPT_HEADERDATA, transfer);
  curl->easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnPrerequest);
  curl->easy_setopt(h, CURLOPT_PREREQDATA, transfer);
  curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl->easy_setopt(h, CURLOPT_XFERINFODATA, transfer);
}

// The outcome of a finished transfer: the redirect to follow after a success, or the error.
MaybeError Finished(const CurlLibrary* curl, CURL* h, CURLcode code, const Transfer& transfer,
                    const char* error_buffer, const HTTPRequest& request,
                    const TransportOptions& options, HTTPResponse* response,
                    std::string* redirect) {
  if (code == CURLE_OK) {
    char* location = nullptr;
    if (IsRedirectStatus(response->status_code) &&
        curl->easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
      *redirect = location;
    }
    return std::nullopt;
  }
  std::string reason = TransferEndReason(transfer, request);
  if (reason.empty() && code == CURLE_OPERATION_TIMEDOUT && options.timeout.count() == 0) {
    reason = LowSpeedReason(options);  // only the low-speed limit ends a transfer this way
  }
  if (reason.empty()) reason = error_buffer[0] != '\0' ? error_buffer : curl->easy_strerror(code);
  return ExchangeFailure(transfer, request, response, reason, FaultOf(code, transfer));
}

}  // namespace

MaybeError HTTPClient::Exchange(const HTTPRequest& request, const TransportOptions& options,
                                HTTPResponse* response, std::string* redirect) {
  *response = HTTPResponse();
  Error load_error;
  const CurlLibrary* curl = LoadCurl(&load_error);
  if (curl == nullptr) return load_error;
  std::lock_guard<std::mutex> lock(SharedTransferLock());
  CURL* h = SharedTransfer(curl);
  if (h == nullptr) return MakeError("cannot create an HTTP transfer");
  // Options are set afresh for every request; the reset keeps the connection cache.
  curl->easy_reset(h);

  URL url;
  if (auto err = CheckExchangeURL(request, &url)) return err;

  curl->easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  SetMethodAndBody(curl, h, request);
  HeaderList headers(curl);
  SetHeaders(curl, h, request, &headers);
  SetLimits(curl, h, options);
  SetTrust(curl, h);
  SetProxy(curl, h, url);

  Transfer transfer;
  transfer.response = response;
  transfer.max_body = options.max_body_bytes;
  transfer.header_timeout = options.response_header_timeout;
  char error_buffer[CURL_ERROR_SIZE] = "";
  SetCallbacks(curl, h, &transfer, error_buffer);

  CURLcode code = curl->easy_perform(h);
  // The buffers above live on this stack frame; libcurl must not keep pointers to them.
  curl->easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  return Finished(curl, h, code, transfer, error_buffer, request, options, response, redirect);
}

}  // namespace tq::sdk::rest
