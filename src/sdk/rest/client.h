#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/encoding/json.h"
#include "sdk/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/http_message.h"
#include "sdk/rest/request.h"
#include "sdk/rest/transport.h"

namespace tq::sdk::rest {

/// Where `Client::Do` puts an answer's body: nowhere (a default-constructed record, which
/// counts as absent), into a JSON value, into a byte sink, or through the caller's own
/// decode function (the way API records are read from `tq::Json`).
class Record {
 public:
  Record() = default;
  /// The body decoded as JSON into `*out`.
  static Record JSON(Json* out);
  /// The body's bytes appended to `*out` unchanged.
  static Record Bytes(std::string* out);
  /// The body's bytes handed to `write` unchanged; its error is the result.
  static Record Sink(std::function<MaybeError(std::string_view)> write);
  /// The body parsed as JSON and handed to `decode`, whose error is the result (for an
  /// error record, an error means the body was not taken). Exceptions of the JSON library
  /// thrown by `decode` count as its error.
  static Record Decoder(std::function<MaybeError(const Json&)> decode);
  /// `Decoder` with a quick way for large bodies: `fast` decodes the text itself and
  /// returns true, or declines with false, after which `decode` runs as usual.
  static Record Decoder(std::function<MaybeError(const Json&)> decode,
                        std::function<bool(std::string* body)> fast);

  bool Present() const { return kind_ != Kind::kNone; }
  bool IsSink() const { return kind_ == Kind::kSink; }
  /// Hands a parsed value to the record (JSON or decode function; a sink gets its text).
  /// `what` names the document in a decoding error.
  MaybeError TakeJSON(const Json& value, std::string_view text, std::string_view what) const;
  /// Hands raw bytes to a sink.
  MaybeError TakeBytes(std::string_view bytes) const;
  /// Decodes a large body the quick way when the record has one; false when it has none or
  /// it declined.
  bool TakeLarge(std::string* body) const;

 private:
  enum class Kind { kNone, kJSON, kSink, kDecoder };
  Kind kind_ = Kind::kNone;
  Json* json_ = nullptr;
  std::function<MaybeError(std::string_view)> sink_;
  std::function<MaybeError(const Json&)> decode_;
  std::function<bool(std::string*)> fast_;
};

/// Sends requests and reads answers into the caller's records. A request is built once,
/// by `Build`; what `Send` puts on the wire is exactly that built request, so a caller can
/// dump it in between.
struct Client {
  /// The transport every request goes through; not owned, must be set.
  HTTPClient* http_client = nullptr;
  /// Time limits of this client's requests instead of the transport's own.
  std::optional<TransportOptions> limits;
  /// Header values added to every request that has no value for that name yet.
  Header default_header;
  /// False: "Accept" and "Content-Type" are not added either (the request brings every
  /// header it needs, or it fetches a file rather than JSON).
  bool json_headers = true;

  /// Builds `request` (`Request::Build`) and adds this client's headers: default headers
  /// for names the request lacks, then "Accept" and "Content-Type" = "application/json"
  /// when absent (unless `json_headers` is false), and this client's `limits`. The only
  /// place the client touches headers.
  MaybeError Build(Request& request, HTTPRequest* out) const;

  /// Sends `request` exactly as built and reads the answer.
  /// Status 200–299: with a `success` record the body goes into it — a sink gets the bytes
  /// unchanged, otherwise the first JSON value is decoded (an empty body gives
  /// `ErrEmptyResponseBody`, a decoding failure is returned as is); with none, no error.
  /// Any other status: when the body is not empty, an `error` record is present and the
  /// body decodes into it, there is no error (the caller looks at the record); otherwise an
  /// `ErrorResponse` with the status and the body. Transport errors (kind kTransport) are
  /// returned unchanged; a body that could not be read after an error status gives "Error
  /// reading response: " and the reason, with the transport error's kind and fault. `response`,
  /// when given, receives the answer whenever one arrived, also together with an error.
  MaybeError Send(const HTTPRequest& request, const Record& success = {}, const Record& error = {},
                  HTTPResponse* response = nullptr) const;

  /// `Build`, then `Send`; build errors are returned unchanged with no response.
  MaybeError Do(Request& request, const Record& success = {}, const Record& error = {},
                HTTPResponse* response = nullptr) const;
};

/// The error for an answer outside 200–299 whose body no error record took: kind
/// kHTTPStatus, `status_code`, `body` = the body, text "Error response from server. Status
/// code: %v; message: %v" with at most the first 200 bytes of the body's first line.
Error ErrorResponse(int status_code, const std::string& message);

/// The error for a success answer without a body where a record expected one: kind
/// kEmptyBody, text "empty response body".
Error ErrEmptyResponseBody();

/// True for the error of `ErrEmptyResponseBody`.
bool IsErrEmptyResponseBody(const Error& error);

}  // namespace tq::sdk::rest
