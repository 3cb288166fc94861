#include "emulator/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace tq::emulator {
namespace {

int64_t NowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// HMAC-SHA256 yields 32 bytes, which become 43 Base64URL characters without padding. MakeJWT and
// VerifyJWT share this, so their signatures compare as text.
std::string Sign(std::string_view data, const std::string& key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length);
  return Base64URL(std::string_view(reinterpret_cast<const char*>(mac), length));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "a%20b+c" into "a b c". A '%' without two hex digits after it, as in "5%" or "%zz", is
// kept as it stands.
std::string FormDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The token services take form-encoded bodies; fields may also come in the query.
std::map<std::string, std::string> FormFields(const httplib::Request& request) {
  std::map<std::string, std::string> fields;
  // Query fields go in first so that a body field of the same name replaces them. Within the body
  // the last duplicate wins: "a=1&a=2" gives "2".
  for (const auto& [key, value] : request.params) fields[key] = value;
  std::string_view body = request.body;
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    // A pair without '=' becomes a field with an empty value, which the handlers treat like a
    // missing one.
    size_t eq = pair.find('=');
    fields[FormDecode(pair.substr(0, eq))] =
        eq == std::string_view::npos ? "" : FormDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

bool HasBasicAuth(const httplib::Request& request) {
  std::string value = request.get_header_value("Authorization");
  // The scheme is matched without regard to case, and at least one character has to follow "Basic
  // ".
  return value.size() > 6 && strncasecmp(value.c_str(), "Basic ", 6) == 0;
}

void SendIAMError(Call& call, int status, const std::string& code, const std::string& message) {
  SendJSON(
      call, status,
      Json{
          {"errorCode", code}, {"errorMessage", message}, {"context", {{"requestId", NewUUID()}}}});
}

void SendUAAError(Call& call, int status, const std::string& code, const std::string& message) {
  SendJSON(call, status, Json{{"error", code}, {"error_description", message}});
}

// The kind stored with the token, "iam" or "uaa", is what lets each handler refuse a refresh token
// issued for the other service.
std::string NewRefreshToken(State* state, const char* kind) {
  std::string token = RandomHex(32);
  state->refresh_tokens[token] = kind;
  return token;
}

// Signed with the same key as the IAM token. The "token_use" claim tells the two apart, and
// CheckBearerToken relies on it.
std::string MakeUAAToken(const State& state, int64_t now, int64_t exp, const char* grant) {
  Json claims = {{"jti", RandomHex(16)},
                 {"sub", kUserID},
                 {"scope", {"openid", "cloud_controller.read", "cloud_controller.write"}},
                 {"client_id", "cf"},
                 {"cid", "cf"},
                 {"grant_type", grant},
                 {"user_id", kUserID},
                 {"origin", "uaa"},
                 {"user_name", kUserEmail},
                 {"email", kUserEmail},
                 {"iat", now},
                 {"exp", exp},
                 {"iss", kIssuer},
                 {"zid", "uaa"},
                 {"aud", {"cloud_controller", "openid"}},
                 {"token_use", "uaa"}};
  return MakeJWT(claims, state.signing_key);
}

}  // namespace

std::string Base64(std::string_view data) {
  // Three input bytes become four characters, rounded up, plus one byte for the terminating NUL
  // that EVP_EncodeBlock writes. For 5 bytes that is 4 * 2 + 1 = 9, and the resize below trims it
  // to 8.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  out.resize(n);
  return out;
}

// Drops the padding and swaps the two characters that have a special meaning in URLs.
std::string Base64URL(std::string_view data) {
  std::string out = Base64(data);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// Accepts the standard and the URL alphabet, with or without padding; decoding stops at the first
// '='. When it returns false, the output may already hold the bytes decoded so far.
bool DecodeBase64URL(std::string_view text, std::string* out) {
  out->clear();
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '-' || c == '+') {
      v = 62;
    } else if (c == '_' || c == '/') {
      v = 63;
    } else if (c == '=') {
      break;
    } else {
      return false;
    }
    // Only the lowest bits of the buffer still matter; older ones shift out of the top harmlessly
    // because the type is unsigned. For "TWE" the values 19 and 22 give 12 bits, so 'M' is emitted
    // and 4 bits remain. Adding 4 makes 10 bits, so 'a' is emitted and the last 2 bits are
    // dropped.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return true;
}

std::string MakeJWT(const Json& claims, const std::string& key) {
  // The signature covers the encoded header, the dot and the encoded claims, exactly the text
  // VerifyJWT cuts off before the last dot.
  std::string signing_input = Base64URL(EncodeJSON(Json{{"alg", "HS256"}, {"typ", "JWT"}})) + "." +
                              Base64URL(EncodeJSON(claims));
  return signing_input + "." + Sign(signing_input, key);
}

// The signature is checked before the payload is decoded, and the claims are written only after it
// matches. The header is not consulted: HMAC-SHA256 is used whatever algorithm it names.
bool VerifyJWT(std::string_view token, const std::string& key, Json* claims) {
  size_t first = token.find('.');
  size_t last = token.rfind('.');
  // Equal positions mean a single dot, so one of the three parts is absent.
  if (first == std::string_view::npos || first == last) return false;
  std::string expected = Sign(token.substr(0, last), key);
  std::string_view given = token.substr(last + 1);
  // The lengths must be equal first because CRYPTO_memcmp reads the same number of bytes from both
  // sides. Its running time does not depend on where they differ.
  if (given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
    return false;
  }
  std::string text;
  if (!DecodeBase64URL(token.substr(first + 1, last - first - 1), &text)) return false;
  *claims = Json::parse(text, nullptr, false);
  // Text that is not JSON parses to a discarded value, which is not an object either.
  return claims->is_object();
}

// Both access tokens use one clock reading, so their issue and expiry times agree. Two refresh
// tokens are added to the state, so the caller has to mark it as changed.
IssuedTokens IssueTokens(State* state, int64_t lifetime_s) {
  int64_t now = NowSeconds();
  IssuedTokens out;
  out.expiration = now + lifetime_s;
  Json claims = {{"iam_id", kIAMID},
                 {"id", kIAMID},
                 {"realmid", "emulator"},
                 {"identifier", kUserID},
                 {"given_name", "Emulator"},
                 {"family_name", "User"},
                 {"name", "Emulator User"},
                 {"email", kUserEmail},
                 {"sub", kUserEmail},
                 {"account", {{"valid", true}, {"bss", kAccountID}, {"ims", kIMSAccountID}}},
                 {"iat", now},
                 {"exp", out.expiration},
                 {"iss", kIssuer},
                 {"grant_type", "password"},
                 {"scope", "openid"},
                 {"client_id", "cv"},
                 {"jti", RandomHex(16)},
                 {"token_use", "iam"}};
  out.access_token = MakeJWT(claims, state->signing_key);
  out.refresh_token = NewRefreshToken(state, "iam");
  out.uaa_token = MakeUAAToken(*state, now, out.expiration, "password");
  out.uaa_refresh_token = NewRefreshToken(state, "uaa");
  return out;
}

// The lifetime has to be the one given to IssueTokens. With 3600, "expires_in" is 3600 while
// "expiration" is the absolute time, the issue time plus 3600.
Json IAMTokenAnswer(const IssuedTokens& tokens, int64_t lifetime_s) {
  return Json{{"access_token", tokens.access_token},
              {"refresh_token", tokens.refresh_token},
              {"uaa_token", tokens.uaa_token},
              {"uaa_refresh_token", tokens.uaa_refresh_token},
              {"token_type", "Bearer"},
              {"expires_in", lifetime_s},
              {"expiration", tokens.expiration},
              {"scope", "openid"}};
}

TokenCheck CheckBearerToken(const State& state, const std::string& authorization, Json* claims) {
  if (authorization.empty()) return TokenCheck::kMissing;
  // "Bearer " takes 7 characters, so 8 is the shortest header that holds a token.
  if (authorization.size() < 8 || strncasecmp(authorization.c_str(), "Bearer ", 7) != 0) {
    return TokenCheck::kInvalid;
  }
  if (!VerifyJWT(authorization.substr(7), state.signing_key, claims)) return TokenCheck::kInvalid;
  // UAA tokens carry a valid signature from the same key and the same issuer, so only the
  // "token_use" test turns them away here.
  if (claims->value("token_use", "") != "iam" || claims->value("iss", "") != kIssuer) {
    return TokenCheck::kInvalid;
  }
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return TokenCheck::kInvalid;
  // Expiry is tested last, so kExpired is reported only for a token that is otherwise valid. A
  // token with "exp" 1000 still passes at second 1000 and fails at 1001.
  if (exp->get<double>() < static_cast<double>(NowSeconds())) return TokenCheck::kExpired;
  return TokenCheck::kValid;
}

void HandleIAMToken(Call& call) {
  if (!HasBasicAuth(call.request)) {
    SendIAMError(call, 400, "CVNIM0101E", "Client authentication is missing.");
    return;
  }
  std::map<std::string, std::string> form = FormFields(call.request);
  // The reference stays valid although the lookups below may insert empty entries for absent
  // fields, because std::map does not move its elements.
  const std::string& grant = form["grant_type"];
  int64_t lifetime = call.state.settings.token_lifetime_s;
  if (grant == "refresh_token") {
    auto known = call.state.refresh_tokens.find(form["refresh_token"]);
    // An empty token, an unknown one and one of the UAA kind all get the same answer.
    if (form["refresh_token"].empty() || known == call.state.refresh_tokens.end() ||
        known->second != "iam") {
      SendIAMError(call, 400, "CVNIM0407E", "Provided refresh token is invalid");
      return;
    }
  } else if (grant == "password") {
    if (form["username"].empty() || form["password"].empty()) {
      SendIAMError(call, 400, "CVNIM0402E", "The user name and the password are required.");
      return;
    }
  } else {
    SendIAMError(call, 400, "CVNIM0400E", "Unsupported grant type: " + grant);
    return;
  }
  IssuedTokens tokens = IssueTokens(&call.state, lifetime);
  // Set after the new refresh tokens are in the state; the error paths above return without
  // touching it.
  call.changed = true;
  SendJSON(call, 200, IAMTokenAnswer(tokens, lifetime));
}

// Follows the same steps as HandleIAMToken, but with UAA's error format and status codes, and it
// issues one access token and one refresh token instead of two pairs.
void HandleUAAToken(Call& call) {
  if (!HasBasicAuth(call.request)) {
    SendUAAError(call, 401, "unauthorized", "Client authentication is missing.");
    return;
  }
  std::map<std::string, std::string> form = FormFields(call.request);
  const std::string& grant = form["grant_type"];
  if (grant == "refresh_token") {
    auto known = call.state.refresh_tokens.find(form["refresh_token"]);
    if (form["refresh_token"].empty() || known == call.state.refresh_tokens.end() ||
        known->second != "uaa") {
      SendUAAError(call, 401, "invalid-token", "Invalid refresh token.");
      return;
    }
  } else if (grant == "password") {
    if (form["username"].empty() || form["password"].empty()) {
      SendUAAError(call, 401, "unauthorized", "Bad credentials");
      return;
    }
  } else {
    SendUAAError(call, 400, "unsupported_grant_type", "Unsupported grant type: " + grant);
    return;
  }
  int64_t now = NowSeconds();
  int64_t lifetime = call.state.settings.token_lifetime_s;
  // The grant from the request is recorded in the token's claims, so a refreshed token says
  // "refresh_token" there.
  std::string access = MakeUAAToken(call.state, now, now + lifetime, grant.c_str());
  std::string refresh = NewRefreshToken(&call.state, "uaa");
  call.changed = true;
  SendJSON(call, 200,
           Json{{"access_token", access},
                {"token_type", "bearer"},
                {"refresh_token", refresh},
                {"expires_in", lifetime},
                {"scope", "openid cloud_controller.read cloud_controller.write"},
                {"jti", RandomHex(16)}});
}

void HandlePluginListing(Call& call) {
  if (!call.state.settings.repository_dir.empty()) {
    std::string path = call.state.settings.repository_dir + "/listing.json";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      call.response.status = 500;
      call.response.set_content("cannot read " + path + "\n", "text/plain");
      return;
    }
    SendEncodedJSON(call, 200, text.str());
    return;
  }
  Json list = Json::array();
  const std::vector<std::string>& versions = call.state.settings.plugin_versions;
  // Published a week apart, the last one a day ago.
  int64_t day = 86400;
  int64_t last = NowSeconds() - day;
  for (size_t i = 0; i < versions.size(); ++i) {
    int64_t when = last - static_cast<int64_t>(versions.size() - 1 - i) * 7 * day;
    list.push_back(
        Json{{"name", "tessaro"}, {"version", versions[i]}, {"updated", FormatRFC3339(when)}});
  }
  SendJSON(call, 200, list);
}

}  // namespace tq::emulator
