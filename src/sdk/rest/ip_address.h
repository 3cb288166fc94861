// Numeric IP addresses, as written in the proxy exclusion list.
#pragma once

#include <string>

namespace tq::sdk::rest {

/// Parses `text` as a numeric IPv4 address into 4 bytes of `out`, or with `v6` as an IPv6
/// address into 16.
bool ParseIPAddress(const std::string& text, bool v6, unsigned char* out);

}  // namespace tq::sdk::rest
