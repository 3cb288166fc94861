// One request on its way through the emulator's handlers, the route tables that choose a
// handler, and the answers handlers give (JSON, the service's error record, nothing).
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::emulator {

struct State;
struct Traffic;

/// One request as a handler sees it. The dispatcher holds the state lock while a handler
/// runs, so handlers read and change `state` freely.
struct Call {
  Call(const httplib::Request& req, httplib::Response& res, State& st)
      : request(req), response(res), state(st) {}

  const httplib::Request& request;
  httplib::Response& response;
  State& state;
  Traffic* traffic = nullptr;       ///< recorded requests and queued answers (control API)
  std::string base_url;             ///< this emulator, e.g. "http://127.0.0.1:8080"
  int64_t now_ms = 0;               ///< the service clock (real time plus the test offset)
  std::vector<std::string> params;  ///< the texts of the route's "{}" segments, in order
  std::string region;               ///< the checked "X-Region" of an authenticated call
  Json token;                       ///< claims of the caller's bearer token
  bool changed = false;             ///< set by a handler that changed the state
};

/// Who may call a route.
enum class Access {
  kPublic,  ///< anyone, no headers checked
  kUser,    ///< a valid bearer token, its account and a known region
};

/// A request handler.
using Handler = void (*)(Call& call);

/// One entry of a route table.
struct Route {
  const char* method;   ///< "GET", "POST", ...
  const char* pattern;  ///< path segments; "{}" matches any one segment, also an empty one
  Access access;
  Handler handler;
};

/// The segments of a path without its leading "/": "/a/b/" gives "a", "b", "".
std::vector<std::string> SplitPath(std::string_view path);

/// The segments of a request target's path, each decoded on its own after the split, so an
/// escaped "/" stays inside its segment as a real service sees it. The query is left out.
std::vector<std::string> SplitTarget(std::string_view target);

/// Whether `segments` from index `first` on match `pattern` exactly; the texts matched by
/// "{}" are appended to `params`.
bool MatchPattern(std::string_view pattern, const std::vector<std::string>& segments, size_t first,
                  std::vector<std::string>* params);

/// Error codes of the emulated service's error record.
inline constexpr char kCodeNoToken[] = "E0001";          ///< 401: no or a malformed token
inline constexpr char kCodeTokenExpired[] = "E0002";     ///< 401: the token has expired
inline constexpr char kCodeRegion[] = "E0003";           ///< 400: missing or unknown region
inline constexpr char kCodeAccount[] = "E0004";          ///< 403: account not the token's
inline constexpr char kCodeBadBody[] = "E0005";          ///< 400: body is not the record
inline constexpr char kCodeNoRoute[] = "E0006";          ///< 404: no such resource path
inline constexpr char kCodeMethod[] = "E0007";           ///< 405: path without that method
inline constexpr char kCodeClusterNotFound[] = "E0010";  ///< 404
inline constexpr char kCodeWorkerNotFound[] = "E0011";   ///< 404
inline constexpr char kCodeInvalid[] = "E0012";          ///< 400: a value is not accepted
inline constexpr char kCodeConflict[] = "E0013";         ///< 409: name taken, duplicate
inline constexpr char kCodeNotReady[] = "E0014";         ///< 409: cluster busy or deleting
inline constexpr char kCodeNotFound[] = "E0015";         ///< 404: another resource
inline constexpr char kCodeNotDedicated[] = "E0016";     ///< 400: dedicated-only operation
inline constexpr char kCodeLite[] = "E0017";             ///< 400: not possible on lite clusters

/// Answers with `value` as compact JSON.
void SendJSON(Call& call, int status, const Json& value);

/// Answers with an already encoded JSON text.
void SendEncodedJSON(Call& call, int status, std::string json);

/// Answers with a status and no body.
void SendEmpty(Call& call, int status);

/// Answers with the service's error record: a fresh incident ID, `code`, `description` and
/// a type that follows from the status.
void SendError(Call& call, int status, const std::string& code, const std::string& description);

/// The same error record for a request that has no `Call` yet.
void SendErrorResponse(httplib::Response& response, int status, const std::string& code,
                       const std::string& description);

/// Parses the request body as JSON into `out`; on failure answers 400 and returns false.
bool ParseBody(Call& call, Json* out);

/// Parses the request body into a record with its `FromJSON`; on failure answers 400 and
/// returns false.
template <typename Record>
bool DecodeBody(Call& call, Record* out) {
  Json json;
  if (!ParseBody(call, &json)) return false;
  if (MaybeError err = FromJSON(json, out)) {
    SendError(call, 400, kCodeBadBody, err->message);
    return false;
  }
  return true;
}

/// A random identifier of `bytes` random bytes written as lower-case hex.
std::string RandomHex(size_t bytes);

/// A random UUID text (version 4).
std::string NewUUID();

}  // namespace tq::emulator
