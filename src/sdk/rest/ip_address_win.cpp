#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include "sdk/rest/ip_address.h"

namespace tq::sdk::rest {

// inet_pton only parses: no WSAStartup is needed.
bool ParseIPAddress(const std::string& text, bool v6, unsigned char* out) {
  return inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), out) == 1;
}

}  // namespace tq::sdk::rest
