#pragma once

#include <string>

#include "sdk/rest/url.h"

namespace tq::sdk::rest {

/// The proxy to use for a request to `url`, from the standard environment variables, or ""
/// for a direct connection. "HTTPS_PROXY" (or "https_proxy") serves https URLs and
/// "HTTP_PROXY" (or "http_proxy") http URLs; the upper-case name wins, and "HTTP_PROXY" is
/// ignored when "REQUEST_METHOD" is set (a CGI request could set it). "NO_PROXY" (or
/// "no_proxy") lists exceptions: "*", host names (also matching their sub-domains, with
/// or without a leading "." or "*."), IP addresses and CIDR ranges, each optionally with a
/// ":port". Requests to "localhost" and loopback addresses are never proxied. A proxy
/// given without a scheme is taken as "http://".
std::string ProxyForURL(const URL& url);

/// True when `no_proxy` (a "NO_PROXY" value) exempts `host` at `port` from the proxy.
bool NoProxyMatches(const std::string& no_proxy, const std::string& host, const std::string& port);

}  // namespace tq::sdk::rest
