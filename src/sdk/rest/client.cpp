#include "sdk/rest/client.h"

#include "sdk/encoding/json_parse.h"
#include "sdk/encoding/sprintf.h"

namespace tq::sdk::rest {
namespace {

// Below this the ordinary decoder is quick enough.
constexpr std::size_t kLargeBody = 64 * 1024;

// An error page can be megabytes on one line; the user sees at most the start of its first.
std::string ErrorPageLine(const std::string& body) {
  constexpr size_t kMax = 200;
  std::string line = body.substr(0, body.find_first_of("\r\n"));
  if (line.size() <= kMax) return line;
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

bool OnlyWhitespace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Record Record::JSON(Json* out) {
  Record r;
  r.kind_ = Kind::kJSON;
  r.json_ = out;
  return r;
}

// `out` is captured as a pointer, so the string must outlive the record.
Record Record::Bytes(std::string* out) {
  return Sink([out](std::string_view bytes) -> MaybeError {
    out->append(bytes);
    return std::nullopt;
  });
}

Record Record::Sink(std::function<MaybeError(std::string_view)> write) {
  Record r;
  r.kind_ = Kind::kSink;
  r.sink_ = std::move(write);
  return r;
}

Record Record::Decoder(std::function<MaybeError(const Json&)> decode) {
  Record r;
  r.kind_ = Kind::kDecoder;
  r.decode_ = std::move(decode);
  return r;
}

Record Record::Decoder(std::function<MaybeError(const Json&)> decode,
                       std::function<bool(std::string*)> fast) {
  Record r = Decoder(std::move(decode));
  r.fast_ = std::move(fast);
  return r;
}

// A body of 65,535 bytes goes to the ordinary decoder, one of 65,536 reaches `fast`. A `fast` that
// declines must leave the text intact, since Send parses the same body next.
bool Record::TakeLarge(std::string* body) const {
  return kind_ == Kind::kDecoder && fast_ && body->size() >= kLargeBody && fast_(body);
}

MaybeError Record::TakeJSON(const Json& value, std::string_view text, std::string_view what) const {
  switch (kind_) {
    case Kind::kNone:
      return std::nullopt;
    case Kind::kJSON:
      *json_ = value;
      return std::nullopt;
    case Kind::kSink:
      return sink_(text);
    case Kind::kDecoder:
      try {
        if (MaybeError err = decode_(value)) return NameDocument(std::move(*err), what);
        return std::nullopt;
      } catch (const Json::exception& e) {
        return MakeError(std::string(what) +
                         " does not have the expected form: " + JSONExceptionText(e));
      }
  }
  return std::nullopt;
}

MaybeError Record::TakeBytes(std::string_view bytes) const {
  return kind_ == Kind::kSink ? sink_(bytes) : std::nullopt;
}

Error ErrorResponse(int status_code, const std::string& message) {
  Error e = MakeError(Sprintf("Error response from server. Status code: %v; message: %v",
                              {status_code, ErrorPageLine(message)}));
  e.kind = ErrorKind::kHTTPStatus;
  e.status_code = status_code;
  e.body = message;
  return e;
}

Error ErrEmptyResponseBody() {
  Error e = MakeError("empty response body");
  e.kind = ErrorKind::kEmptyBody;
  return e;
}

bool IsErrEmptyResponseBody(const Error& error) {
  return error.kind == ErrorKind::kEmptyBody;
}

MaybeError Client::Build(Request& request, HTTPRequest* out) const {
  HTTPRequest built;
  if (auto err = request.Build(&built)) return err;
  for (const auto& [name, values] : default_header.Fields()) {
    if (built.header.Has(name)) continue;
    for (const std::string& value : values) built.header.Add(name, value);
  }
  if (json_headers && !built.header.Has("Accept")) built.header.Set("Accept", "application/json");
  if (json_headers && !built.header.Has("Content-Type")) {
    built.header.Set("Content-Type", "application/json");
  }
  built.limits = limits;
  *out = std::move(built);
  return std::nullopt;
}

MaybeError Client::Do(Request& request, const Record& success, const Record& error,
                      HTTPResponse* response) const {
  HTTPRequest built;
  if (auto err = Build(request, &built)) return err;
  return Send(built, success, error, response);
}

MaybeError Client::Send(const HTTPRequest& built, const Record& success, const Record& error,
                        HTTPResponse* response) const {
  HTTPResponse local;
  HTTPResponse* answer = response != nullptr ? response : &local;
  if (http_client == nullptr) return MakeError("no HTTP client to send " + built.url + " with");
  MaybeError read_error = http_client->Send(built, answer);
  if (read_error && answer->status_code == 0) return read_error;

  int status = answer->status_code;
  std::string& body = answer->body;
  const std::string what = "the answer from " + built.url;
  if (status < 200 || status > 299) {
    if (read_error) {
      Error e = *read_error;
      e.message = Sprintf("Error reading response: %v", {read_error->message});
      return e;
    }
    if (!body.empty() && error.Present()) {
      Json value;
      if (!ParseJSON(body, &value, what) && !error.TakeJSON(value, body, what)) return std::nullopt;
    }
    return ErrorResponse(status, body);
  }
  if (!success.Present()) return std::nullopt;
  if (read_error) return read_error;
  if (success.IsSink()) return success.TakeBytes(body);
  if (OnlyWhitespace(body)) return ErrEmptyResponseBody();
  if (success.TakeLarge(&body)) return std::nullopt;
  Json value;
  if (auto err = ParseFirstJSON(body, &value, what)) return err;
  return success.TakeJSON(value, body, what);
}

}  // namespace tq::sdk::rest
