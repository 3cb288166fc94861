#include "tests/support/fake_context.h"

namespace tq::test {
namespace {

std::string Base64URL(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and two give three, without "=" padding: "M" (0x4D)
  // yields indexes 19 and 16, so "TQ".
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

}  // namespace

MaybeError FakePluginConfig::Erase(const std::string& key) {
  data.erase(key);
  if (!save_error.empty()) return MakeError(save_error);
  return std::nullopt;
}

MaybeError FakePluginConfig::Load() {
  if (!load_error.empty()) return MakeError(load_error);
  return std::nullopt;
}

std::optional<Json> FakePluginConfig::Get(const std::string& key) const {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return it->second;
}

MaybeError FakePluginConfig::Set(const std::string& key, const Json& value) {
  data[key] = value;
  if (!save_error.empty()) return MakeError(save_error);
  return std::nullopt;
}

FakeContext::FakeContext() : config(std::make_shared<FakePluginConfig>()) {}

MaybeError FakeContext::RefreshIAMToken(std::string* token, sdk::rest::HTTPClient& http) {
  ++refresh_iam_calls;
  refresh_http = &http;
  if (!refresh_iam) return MakeError("no IAM refresh configured");
  std::string fresh;
  if (MaybeError err = refresh_iam(&fresh)) return err;
  iam_token = fresh;
  *token = fresh;
  return std::nullopt;
}

MaybeError FakeContext::RefreshUAAToken(std::string* token, sdk::rest::HTTPClient& http) {
  ++refresh_uaa_calls;
  refresh_http = &http;
  if (!refresh_uaa) return MakeError("no UAA refresh configured");
  std::string fresh;
  if (MaybeError err = refresh_uaa(&fresh)) return err;
  uaa_token = fresh;
  *token = fresh;
  return std::nullopt;
}

std::string MakeJWT(const Json& claims) {
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(claims.dump()) + "." +
         Base64URL("not-a-real-signature");
}

}  // namespace tq::test
