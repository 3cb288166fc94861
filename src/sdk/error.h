#pragma once

#include <optional>
#include <utility>
#include <string>

namespace tq {

/// What kind of failure an `Error` reports, for callers that branch on it.
enum class ErrorKind {
  kGeneric,
  kTransport,       ///< the HTTP exchange itself failed (refused, time-out, TLS, name lookup)
  kHTTPStatus,      ///< a non-JSON error answer from a server (REST `ErrorResponse`)
  kEmptyBody,       ///< a success status with an empty body where a record was expected
  kInvalidToken,    ///< the token service rejected the refresh token
  kServer,          ///< the token service answered with another error code
  kConfigType,      ///< a settings-store value of the wrong type
  kCommandStop,     ///< a command ended through a failure helper
};

/// What a failed HTTP exchange tells the user beyond "it failed": a server certificate
/// that could not be verified, or an HTTP library that could not be loaded.
enum class TransportFault {
  kOther,
  kCertificate,
  kLibrary,
};

/// An error value returned by every operation below the command handlers.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kGeneric;
  int status_code = 0;  ///< HTTP status, when the error comes from an answer
  std::string body;     ///< raw answer body, when the error comes from an answer
  std::string url;      ///< request URL, for transport failures
  std::string code;     ///< error code of a token service answer
  TransportFault fault = TransportFault::kOther;  ///< for a failed HTTP exchange
  std::string reason;  ///< the HTTP library's short reason, for a certificate or library fault
};

/// The result of an operation that returns nothing but may fail.
using MaybeError = std::optional<Error>;

/// A generic error with the given text.
inline Error MakeError(std::string message) {
  Error e;
  e.message = std::move(message);
  return e;
}

}  // namespace tq
