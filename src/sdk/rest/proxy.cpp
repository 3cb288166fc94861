#include "sdk/rest/proxy.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sdk/rest/ip_address.h"
#include "sdk/strings.h"

namespace tq::sdk::rest {
namespace {

std::string Env(const char* upper, const char* lower) {
  const char* value = std::getenv(upper);
  // A variable that is set but empty counts as unset, so the lower-case name still gets its turn.
  if (value == nullptr || *value == '\0') value = lower ? std::getenv(lower) : nullptr;
  return value ? value : "";
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

/// An IPv4 or IPv6 address as 16 bytes (IPv4 mapped), false when `text` is none.
bool ParseIP(const std::string& text, unsigned char out[16], bool* v4) {
  unsigned char v4bytes[4];
  if (ParseIPAddress(text, false, v4bytes)) {
    std::memset(out, 0, 10);
    // Ten zero bytes, two of 0xff and then the four IPv4 bytes form the mapped address
    // ::ffff:a.b.c.d.
    out[10] = out[11] = 0xff;
    std::memcpy(out + 12, v4bytes, 4);
    *v4 = true;
    return true;
  }
  *v4 = false;
  return ParseIPAddress(text, true, out);
}

bool InCIDR(const std::string& cidr, const std::string& host) {
  size_t slash = cidr.find('/');
  unsigned char net[16], ip[16];
  bool net_v4 = false, ip_v4 = false;
  if (!ParseIP(cidr.substr(0, slash), net, &net_v4) || !ParseIP(host, ip, &ip_v4)) return false;
  char* end = nullptr;
  long bits = std::strtol(cidr.c_str() + slash + 1, &end, 10);
  if (*end != '\0' || bits < 0 || bits > (net_v4 ? 32 : 128)) return false;
  // An IPv4 prefix starts after the 96 bits of the mapping: /12 becomes 108.
  if (net_v4) bits += 96;
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    unsigned mask = bits >= 8 ? 0xffu : (0xffu << (8 - bits)) & 0xffu;
    if ((net[i] & mask) != (ip[i] & mask)) return false;
  }
  return true;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  unsigned char ip[16];
  bool v4 = false;
  if (!ParseIP(host, ip, &v4)) return false;
  if (v4) return ip[12] == 127;
  static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(ip, kLoopback6, 16) == 0;
}

}  // namespace

bool NoProxyMatches(const std::string& no_proxy, const std::string& host_in,
                    const std::string& port) {
  std::string host = ToLower(host_in);
  size_t start = 0;
  while (start <= no_proxy.size()) {
    size_t comma = no_proxy.find(',', start);
    std::string entry = ToLower(Trim(no_proxy.substr(start, comma - start)));
    start = comma == std::string::npos ? no_proxy.size() + 1 : comma + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.find('/') != std::string::npos) {
      if (InCIDR(entry, host)) return true;
      continue;
    }
    // A port follows the last ":" unless the entry is a bare IPv6 address.
    std::string entry_host = entry, entry_port;
    unsigned char ip[16];
    bool v4 = false;
    if (!entry.empty() && entry[0] == '[') {
      size_t close = entry.find(']');
      entry_host = entry.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      if (close != std::string::npos && close + 1 < entry.size() && entry[close + 1] == ':') {
        entry_port = entry.substr(close + 2);
      }
    } else if (!ParseIP(entry, ip, &v4)) {
      size_t colon = entry.rfind(':');
      if (colon != std::string::npos) {
        entry_host = entry.substr(0, colon);
        entry_port = entry.substr(colon + 1);
      }
    }
    if (!entry_port.empty() && entry_port != port) continue;
    unsigned char a[16], b[16];
    bool a4 = false, b4 = false;
    if (ParseIP(entry_host, a, &a4)) {
      if (ParseIP(host, b, &b4) && std::memcmp(a, b, 16) == 0) return true;
      continue;
    }
    if (entry_host.rfind("*.", 0) == 0) entry_host.erase(0, 1);
    if (entry_host.empty() || entry_host == ".") continue;
    std::string domain = entry_host[0] == '.' ? entry_host.substr(1) : entry_host;
    if (host == domain) return true;
    if (host.size() > domain.size() + 1 &&
        host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
        host[host.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::string ProxyForURL(const URL& url) {
  std::string proxy;
  if (url.scheme == "https") {
    proxy = Env("HTTPS_PROXY", "https_proxy");
  } else if (url.scheme == "http") {
    const char* cgi = std::getenv("REQUEST_METHOD");
    proxy = (cgi != nullptr && *cgi != '\0') ? Env("http_proxy", nullptr)
                                             : Env("HTTP_PROXY", "http_proxy");
  }
  if (proxy.empty()) return "";
  std::string host = ToLower(url.Hostname());
  if (host.empty() || IsLoopback(host)) return "";
  std::string port = url.Port();
  if (port.empty()) port = url.scheme == "https" ? "443" : "80";
  if (NoProxyMatches(Env("NO_PROXY", "no_proxy"), host, port)) return "";
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  return proxy;
}

}  // namespace tq::sdk::rest
