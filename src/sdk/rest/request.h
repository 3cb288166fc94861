#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/encoding/json.h"
#include "sdk/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/http_message.h"
#include "sdk/rest/url.h"

namespace tq::sdk::rest {

/// One file part of a multipart body.
struct File {
  std::string name;                       ///< file name announced in the part
  std::shared_ptr<std::istream> content;  ///< read when the body is built, then released
  std::string type;                       ///< content type; "" means application/octet-stream
};

/// Builds one HTTP request: method, URL, headers, query values, form fields, file parts and
/// a body. Every setter returns the request, so calls chain.
class Request {
 public:
  /// A "GET" request for `url` with no headers, query values, fields, files or body.
  explicit Request(std::string url);

  /// Replaces the method.
  Request& Method(std::string method);
  /// Appends a header value; the name is put into canonical form first.
  Request& Add(std::string_view name, std::string value);
  /// Replaces all values of a header with one value; canonical name as for `Add`.
  Request& Set(std::string_view name, std::string value);
  /// Appends a value to the query, merged into the URL's own query when built.
  Request& Query(const std::string& name, std::string value);
  /// Appends a form field value.
  Request& Field(const std::string& name, std::string value);
  /// Appends a file part under a form field name; any file makes the body multipart.
  Request& File(const std::string& field_name, rest::File file);
  /// Sets a body that is sent unchanged (bytes or text).
  Request& Body(std::string bytes);
  /// Sets a body that is read from `reader` and sent unchanged.
  Request& Body(std::shared_ptr<std::istream> reader);
  /// Sets a body that is sent as compact JSON.
  Request& JSONBody(Json value);

  /// Turns the builder into a request. The URL gets the query values merged into its own
  /// query, re-encoded with names in ascending order (a URL that cannot be parsed fails).
  /// The body is, by the first rule that applies: multipart when there are files (with
  /// form fields as plain parts), the custom body when there are no form fields, else the
  /// form fields form-encoded with names in ascending order (a custom body is ignored).
  /// Form and multipart bodies set "Content-Type" on this builder. File contents are
  /// released after the body is assembled, also on failure.
  MaybeError Build(HTTPRequest* out);

  const std::string& method() const { return method_; }
  const std::string& url() const { return raw_url_; }
  const Header& header() const { return header_; }

 private:
  enum class BodyKind { kNone, kBytes, kReader, kJSON };

  MaybeError BuildBody(std::string* out);
  MaybeError BuildMultipart(std::string* out);
  void ReleaseFiles();

  std::string method_ = "GET";
  std::string raw_url_;
  Header header_;
  Values query_params_;
  Values form_params_;
  std::map<std::string, std::vector<rest::File>> files_;
  BodyKind body_kind_ = BodyKind::kNone;
  std::string body_bytes_;
  std::shared_ptr<std::istream> body_reader_;
  Json body_json_;
};

/// `Request(url)`.
inline Request NewRequest(std::string url) {
  return Request(std::move(url));
}

}  // namespace tq::sdk::rest
