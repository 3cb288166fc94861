#include "emulator/call.h"

#include <openssl/rand.h>

#include <random>

#include "model/error_response.h"

namespace tq::emulator {

// Takes off at most one leading slash and gives at least one segment: "" and "/" both yield a
// single empty text, "//a" yields "" and "a".
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.emplace_back(path.substr(start));
      break;
    }
    out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

std::vector<std::string> SplitTarget(std::string_view target) {
  std::vector<std::string> segments = SplitPath(target.substr(0, target.find('?')));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::string& segment : segments) {
    std::string decoded;
    for (size_t i = 0; i < segment.size(); ++i) {
      // An escape counts only when two hex digits follow: "%2F" becomes 2 * 16 + 15 = 47, a slash,
      // while "%zz" or a cut-off "%4" stays as sent. Decoding happens once, so "%2541" gives
      // "%41".
      if (segment[i] == '%' && i + 2 < segment.size() && hex(segment[i + 1]) >= 0 &&
          hex(segment[i + 2]) >= 0) {
        decoded += static_cast<char>(hex(segment[i + 1]) * 16 + hex(segment[i + 2]));
        i += 2;
      } else {
        decoded += segment[i];
      }
    }
    segment = std::move(decoded);
  }
  return segments;
}

bool MatchPattern(std::string_view pattern, const std::vector<std::string>& segments, size_t first,
                  std::vector<std::string>* params) {
  std::vector<std::string> parts = SplitPath(pattern);
  if (segments.size() < first || segments.size() - first != parts.size()) return false;
  // The length on entry lets a mismatch after some "{}" take back just what this call added, so
  // the caller can try the next pattern with the same vector.
  size_t keep = params->size();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& segment = segments[first + i];
    if (parts[i] == "{}") {
      params->push_back(segment);
    } else if (parts[i] != segment) {
      params->resize(keep);
      return false;
    }
  }
  return true;
}

void SendEncodedJSON(Call& call, int status, std::string json) {
  call.response.status = status;
  call.response.body = std::move(json);
  call.response.set_header("Content-Type", "application/json");
}

void SendJSON(Call& call, int status, const Json& value) {
  SendEncodedJSON(call, status, EncodeJSON(value));
}

void SendEmpty(Call& call, int status) {
  call.response.status = status;
  call.response.body.clear();
}

void SendErrorResponse(httplib::Response& response, int status, const std::string& code,
                       const std::string& description) {
  model::ErrorResponse record;
  record.incident_id = NewUUID();
  record.code = code;
  record.description = description;
  switch (status) {
    case 401:
      record.type = "Authentication";
      break;
    case 403:
      record.type = "Authorization";
      break;
    case 404:
      record.type = "NotFound";
      break;
    case 409:
      record.type = "Conflict";
      break;
    default:
      record.type = status < 500 ? "BadRequest" : "General";
  }
  response.status = status;
  response.body = EncodeJSON(model::ToJSON(record));
  response.set_header("Content-Type", "application/json");
}

void SendError(Call& call, int status, const std::string& code, const std::string& description) {
  SendErrorResponse(call.response, status, code, description);
}

bool ParseBody(Call& call, Json* out) {
  *out = Json::parse(call.request.body, nullptr, false);
  // With exceptions turned off in the parse call, bad syntax, an empty body included, comes back
  // as a discarded value.
  if (out->is_discarded()) {
    SendError(call, 400, kCodeBadBody, "The request body is not valid JSON.");
    return false;
  }
  return true;
}

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    // The OpenSSL generator only fails when it cannot be seeded; identifiers need not be
    // secret, so a standard generator will do then.
    static thread_local std::mt19937_64 fallback{std::random_device{}()};
    for (char& c : raw) c = static_cast<char>(fallback());
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string NewUUID() {
  std::string hex = RandomHex(16);
  // Of the 32 digits, index 12 holds the version and index 16 the variant, which must be 8, 9, a
  // or b. The digit's character code picks it: 'a' is 97, 97 % 4 = 1, so '9'.
  hex[12] = '4';
  hex[16] = "89ab"[hex[16] % 4];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace tq::emulator
