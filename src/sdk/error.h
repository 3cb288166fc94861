#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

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
  kConfiguration,   ///< a host configuration file that cannot be read or written
  kTooManyRecords,  ///< a document's lists hold more records than are decoded from one
};

/// Why an HTTP exchange failed, as far as trying it again is concerned.
enum class TransportFault {
  kOther,        ///< anything not below (a bad URL, a name that does not resolve, ...)
  kCertificate,  ///< a server certificate that could not be verified
  kLibrary,      ///< the HTTP library could not be loaded
  /// The connection could not be made: refused, reset or closed during the connection or
  /// the TLS handshake. Nothing of the request was sent.
  kConnect,
  /// The request went out and the connection closed (or was reset) before any byte of the
  /// answer arrived.
  kNoAnswer,
  kTimeout,   ///< a time limit ran out (connection set-up, answer, low speed, whole exchange)
  kRedirect,  ///< a redirect that is not followed
};

/// The service's own error record, as its API answers a failed call.
struct ServiceErrorRecord {
  std::string incident_id;
  std::string code;
  std::string description;
  std::string recovery_cli;  ///< advice for CLI users, may be empty
  std::string recovery_ui;   ///< advice for console users, may be empty
  std::string type;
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
  std::string reason;  ///< the short reason of a fault other than kOther, without the URL
  /// The service's error record when the service answered with one; `message` is then
  /// that record as compact JSON, for the trace.
  std::optional<ServiceErrorRecord> record;
};

/// The result of an operation that returns nothing but may fail: empty, or the error. It
/// must be looked at; a result dropped on purpose is cast to void with the reason beside it.
class [[nodiscard]] MaybeError : public std::optional<Error> {
 public:
  using std::optional<Error>::optional;
  MaybeError(std::optional<Error> error) : std::optional<Error>(std::move(error)) {}
};

/// A generic error with the given text.
inline Error MakeError(std::string message) {
  Error e;
  e.message = std::move(message);
  return e;
}

/// The result of an operation that gives a value or fails: the value, or the error.
/// Test it before use; `error()` only when it holds no value.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}
  Expected(Error error) : state_(std::move(error)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }
  /// The error, or none when there is a value.
  MaybeError takeError() const {
    if (*this) return std::nullopt;
    return error();
  }

 private:
  std::variant<T, Error> state_;
};

}  // namespace tq
