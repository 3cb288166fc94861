/*
 * Supplies the client credentials for token requests and encodes them as an HTTP Basic header
 * value. Defaults from OAuthClient can be replaced one by one through the environment, which is
 * read again on each call of IAMOAuthClient.
 */
#include "sdk/authentication/oauth_client.h"

#include <cstdlib>

namespace tq::sdk::authentication {
namespace {

std::string Base64(const std::string& data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Writing i + 2 on the left avoids subtracting from an unsigned size, which would wrap for texts
  // under two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The casts keep bytes above 127 from being sign-extended into the other bits. Three bytes
    // become four 6-bit indexes: "a:b" gives "YTpi".
    unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                 (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes are left over; "=" fills the group up to four characters, so "a" gives "YQ=="
  // and "a:" gives "YTo=".
  if (i < data.size()) {
    unsigned n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void Override(const char* variable, std::string* value) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0') *value = text;
}

}  // namespace

OAuthClient IAMOAuthClient() {
  OAuthClient client;
  Override("CORVEL_IAM_CLIENT_ID", &client.id);
  Override("CORVEL_IAM_CLIENT_SECRET", &client.secret);
  return client;
}

std::string BasicAuthorization(const std::string& id, const std::string& secret) {
  return "Basic " + Base64(id + ":" + secret);
}

}  // namespace tq::sdk::authentication
