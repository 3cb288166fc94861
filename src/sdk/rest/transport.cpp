#include "sdk/rest/transport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "sdk/encoding/sprintf.h"
#include "sdk/huge_pages.h"
#include "sdk/rest/curl_library.h"
#include "sdk/rest/proxy.h"
#include "sdk/rest/trust_store.h"
#include "sdk/rest/url.h"

namespace tq::sdk::rest {
namespace {

using Clock = std::chrono::steady_clock;

/// What one transfer collects; shared with the libcurl callbacks.
struct Transfer {
  HTTPResponse* response = nullptr;
  size_t max_body = 0;
  bool too_large = false;
  std::chrono::milliseconds header_timeout{0};
  Clock::time_point request_sent = Clock::now();
  bool awaiting_headers = true;
  bool headers_done = false;
  bool header_timeout_fired = false;
  // A callback ran out of memory; nothing may be thrown through libcurl's C frames.
  bool out_of_memory = false;
};

// Room for the whole body as announced (a compressed body's length is a first guess), plus
// the little a JSON parser may read past the end, so a large answer is not copied as it grows.
void ReserveBody(const Transfer& transfer) {
  const std::string length = transfer.response->header.Get("Content-Length");
  if (length.empty() || length.size() > 18) return;
  char* end = nullptr;
  unsigned long long n = std::strtoull(length.c_str(), &end, 10);
  if (*end != '\0') return;
  if (transfer.max_body != 0 && n > transfer.max_body) n = transfer.max_body;
  transfer.response->body.reserve(n + 64);
  AdviseHugePages(transfer.response->body.data(), transfer.response->body.capacity());
}

size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  size_t n = size * count;
  try {
    if (transfer->response->body.empty()) ReserveBody(*transfer);
    if (transfer->max_body != 0 && transfer->response->body.size() + n > transfer->max_body) {
      transfer->too_large = true;
      return 0;  // anything but `n` ends the transfer
    }
    transfer->response->body.append(data, n);
  } catch (...) {  // only an allocation can fail here
    transfer->out_of_memory = true;
    return 0;
  }
  return n;
}

std::string TrimLine(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

size_t ReadHeaderLine(Transfer* transfer, std::string_view line) {
  HTTPResponse* response = transfer->response;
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
    return line.size();
  }
  std::string trimmed = TrimLine(line);
  if (trimmed.empty()) {
    transfer->headers_done = true;
    if (response->status_code >= 200) transfer->awaiting_headers = false;
    return line.size();
  }
  size_t colon = trimmed.find(':');
  if (colon != std::string::npos) {
    response->header.Add(TrimLine(std::string_view(trimmed).substr(0, colon)),
                         TrimLine(std::string_view(trimmed).substr(colon + 1)));
  }
  return line.size();
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    return ReadHeaderLine(transfer, std::string_view(data, size * count));
  } catch (...) {  // only an allocation can fail here
    transfer->out_of_memory = true;
    return 0;  // anything but the line's length ends the transfer
  }
}

int OnPrerequest(void* user, char*, char*, int, int) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->request_sent = Clock::now();
  transfer->awaiting_headers = true;
  return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->header_timeout.count() > 0 && transfer->awaiting_headers &&
      Clock::now() - transfer->request_sent > transfer->header_timeout) {
    transfer->header_timeout_fired = true;
    return 1;
  }
  return 0;
}

bool ValidHeaderName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c >= 0x7f || c == ':' ||
        std::string_view("\"(),/;<=>?@[\\]{}").find(static_cast<char>(c)) !=
            std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool ValidHeaderValue(const std::string& value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

/// Go's spelling of a method in an error ("Get", "Post").
std::string MethodWord(const std::string& method) {
  std::string word = method;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    word[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return word;
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

constexpr int kMaxRedirects = 10;

int DefaultPort(const URL& url) {
  if (!url.Port().empty()) return std::atoi(url.Port().c_str());
  return url.scheme == "https" ? 443 : 80;
}

bool SameOrigin(const URL& a, const URL& b) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  return a.scheme == b.scheme && lower(a.Hostname()) == lower(b.Hostname()) &&
         DefaultPort(a) == DefaultPort(b);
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

}  // namespace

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

HTTPClient::HTTPClient(TransportOptions options) : options_(options) {}

HTTPClient::~HTTPClient() = default;

MaybeError HTTPClient::Send(const HTTPRequest& request, HTTPResponse* response) {
  *response = HTTPResponse();
  for (const auto& [name, values] : request.header.Fields()) {
    if (!ValidHeaderName(name))
      return MakeError(Sprintf("net/http: invalid header field name %q", {name}));
    for (const std::string& value : values) {
      if (!ValidHeaderValue(value)) {
        return MakeError(Sprintf("net/http: invalid header field value for %q", {name}));
      }
    }
  }
  Error load_error;
  const CurlLibrary* curl = LoadCurl(&load_error);
  if (curl == nullptr) return load_error;
  // Redirects are followed here rather than by libcurl, which would hand every header
  // but "Authorization" to any host a redirect names, over plain HTTP too, and bypass the
  // proxy choice. Only the same scheme, host and port are followed, so no header ever
  // leaves for another origin.
  HTTPRequest hop = request;
  for (int redirects = 0;; ++redirects) {
    std::string location;
    if (auto err = Exchange(hop, response, &location)) return err;
    if (location.empty()) return std::nullopt;
    auto refuse = [&](const std::string& reason) {
      *response = HTTPResponse();
      return MakeError(Sprintf("%s %q: redirect to %q refused: %s",
                               {MethodWord(hop.method), hop.url, location, reason}));
    };
    if (redirects == kMaxRedirects) return refuse("stopped after 10 redirects");
    URL from, to;
    if (ParseURL(hop.url, &from) || ParseURL(location, &to)) return refuse("not a valid URL");
    if (!SameOrigin(from, to))
      return refuse("only redirects to the same scheme, host and port are followed");
    // As browsers do: 303, and 301 or 302 after a POST, continue with a GET.
    int status = response->status_code;
    if ((status == 303 && hop.method != "HEAD") ||
        ((status == 301 || status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.clear();
      hop.header.Del("Content-Type");
      hop.header.Del("Content-Length");
    }
    hop.url = location;
  }
}

MaybeError HTTPClient::Exchange(const HTTPRequest& request, HTTPResponse* response,
                                std::string* redirect) {
  *response = HTTPResponse();
  Error load_error;
  const CurlLibrary* curl = LoadCurl(&load_error);
  if (curl == nullptr) return load_error;
  std::lock_guard<std::mutex> lock(SharedTransferLock());
  CURL* h = SharedTransfer(curl);
  if (h == nullptr) return MakeError("cannot create an HTTP transfer");
  // Options are set afresh for every request; the reset keeps the connection cache.
  curl->easy_reset(h);

  auto transport_error = [&](const std::string& reason,
                             TransportFault fault = TransportFault::kOther) {
    Error e = MakeError(Sprintf("%s %q: %s", {MethodWord(request.method), request.url, reason}));
    e.kind = ErrorKind::kTransport;
    e.url = request.url;
    e.fault = fault;
    if (fault != TransportFault::kOther) e.reason = reason;
    return e;
  };

  URL url;
  if (auto err = ParseURL(request.url, &url)) return transport_error(err->message);
  if (url.scheme != "http" && url.scheme != "https") {
    return transport_error(Sprintf("unsupported protocol scheme %q", {url.scheme}));
  }
  if (url.Hostname().empty()) return transport_error("http: no Host in request URL");

  curl->easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);

  // Method and body.
  const std::string& method = request.method;
  bool send_body =
      !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
  if (method == "HEAD") {
    curl->easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl->easy_setopt(h, CURLOPT_POST, 1L);
  } else if (method != "GET" || send_body) {
    curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (send_body && method != "HEAD") {
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  // Headers exactly as given: libcurl's own "Accept", "Expect" and form "Content-Type" are
  // suppressed; an empty value is sent as an empty field.
  HeaderList headers(curl);
  for (const auto& [name, values] : request.header.Fields()) {
    for (const std::string& value : values) {
      headers.Append(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  if (!request.header.Has("Accept")) headers.Append("Accept:");
  if (!request.header.Has("Expect")) headers.Append("Expect:");
  if (send_body && !request.header.Has("Content-Type")) headers.Append("Content-Type:");
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!request.header.Has("Accept-Encoding")) curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

  // Time limits and connection reuse.
  if (options_.connect_timeout.count() > 0 && options_.tls_handshake_timeout.count() > 0) {
    curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                      Millis(options_.connect_timeout + options_.tls_handshake_timeout));
  }
  if (options_.timeout.count() > 0)
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, Millis(options_.timeout));
  const long low_speed_seconds = Millis(options_.low_speed_time) / 1000;
  if (options_.low_speed_bytes > 0 && low_speed_seconds > 0) {
    curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options_.low_speed_bytes);
    curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, low_speed_seconds);
  }
  if (options_.keep_alive.count() > 0) {
    long seconds = std::max(1L, Millis(options_.keep_alive) / 1000);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPIDLE, seconds);
    curl->easy_setopt(h, CURLOPT_TCP_KEEPINTVL, seconds);
  }
  curl->easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, Millis(options_.expect_continue_timeout));
  if (options_.max_idle_connections > 0) {
    curl->easy_setopt(h, CURLOPT_MAXCONNECTS, static_cast<long>(options_.max_idle_connections));
  }
  if (options_.idle_connection_timeout.count() > 0) {
    curl->easy_setopt(h, CURLOPT_MAXAGE_CONN,
                      std::max(1L, Millis(options_.idle_connection_timeout) / 1000));
  }

  // Certificates are always verified. Where the system has a hashed directory it is used
  // rather than the bundle file, which costs tens of milliseconds to read in every process.
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl->easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const TrustStore& store = CurrentTrustStore();
  if (!store.file.empty() || !store.directory.empty()) {
    const char* file = store.file.empty() ? nullptr : store.file.c_str();
    const char* dir = store.directory.empty() ? nullptr : store.directory.c_str();
    curl->easy_setopt(h, CURLOPT_CAINFO, file);
    curl->easy_setopt(h, CURLOPT_CAPATH, dir);
    curl->easy_setopt(h, CURLOPT_PROXY_CAINFO, file);
    curl->easy_setopt(h, CURLOPT_PROXY_CAPATH, dir);
  }

  // The proxy is chosen here ("" means a direct connection); libcurl must not apply its own
  // reading of "NO_PROXY" on top, which knows no ports and proxies loopback addresses.
  std::string proxy = ProxyForURL(url);
  curl->easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl->easy_setopt(h, CURLOPT_NOPROXY, "");

  Transfer transfer;
  transfer.response = response;
  transfer.max_body = options_.max_body_bytes;
  transfer.header_timeout = options_.response_header_timeout;
  char error_buffer[CURL_ERROR_SIZE] = "";
  curl->easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl->easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl->easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnPrerequest);
  curl->easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
  curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl->easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl->easy_perform(h);
  // The buffers above live on this stack frame; libcurl must not keep pointers to them.
  curl->easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  if (code == CURLE_OK) {
    int status = response->status_code;
    char* location = nullptr;
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        curl->easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
      *redirect = location;
    }
    return std::nullopt;
  }

  std::string reason;
  if (transfer.header_timeout_fired) {
    reason = "net/http: timeout awaiting response headers";
  } else if (transfer.out_of_memory) {
    reason = Sprintf("out of memory while reading the answer from %s", {request.url});
  } else if (transfer.too_large) {
    reason = Sprintf("the answer from %s is larger than %d MiB",
                     {request.url, static_cast<long long>(options_.max_body_bytes >> 20)});
  } else if (code == CURLE_OPERATION_TIMEDOUT && options_.timeout.count() == 0) {
    // Only the low-speed limit can end the transfer this way.
    reason = Sprintf("timeout: the answer came slower than %d bytes per second for %d seconds",
                     {options_.low_speed_bytes, low_speed_seconds});
  } else {
    reason = error_buffer[0] != '\0' ? error_buffer : curl->easy_strerror(code);
  }
  int status = response->status_code;
  if (transfer.headers_done && status >= 200) {
    return MakeError(reason);  // the answer arrived but its body could not be read
  }
  *response = HTTPResponse();
  return transport_error(
      reason, IsCertificateFailure(code) ? TransportFault::kCertificate : TransportFault::kOther);
}

HTTPClient& DefaultHTTPClient() {
  // Never destroyed: closing idle connections is left to the end of the process.
  static HTTPClient* client = new HTTPClient();
  return *client;
}

}  // namespace tq::sdk::rest
