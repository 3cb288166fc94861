/*
 * Collects the parts of an HTTP request through chained setters and turns them into an
 * `HTTPRequest` in `Build`. `Build` merges the extra query values into the URL, has `BuildBody`
 * choose one body form, and checks the method. File parts go through `BuildMultipart`, which reads
 * each stream and then closes file streams. The form and multipart paths also write "Content-Type"
 * into the builder's own header, so the body has to be made before the header is copied out.
 */
#include "sdk/rest/request.h"

#include <fstream>
#include <sstream>

#include "sdk/encoding/json_parse.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/rest/multipart.h"

namespace tq::sdk::rest {
namespace {

// Copies everything left in `in` to `*out`, which is written only on success. An empty input marks
// `buffer` as failed, not `in`, and so gives an empty string, not an error.
MaybeError ReadAll(std::istream& in, std::string* out) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return MakeError("read error");
  *out = buffer.str();
  return std::nullopt;
}

/// Closes a file stream now rather than when the last owner lets go.
void CloseStream(std::istream* in) {
  // The caller may still hold the shared pointer, so dropping ours would not close the file.
  // Streams of other types, such as string streams, are left alone.
  if (auto* file = dynamic_cast<std::ifstream*>(in))
    file->close();
  else if (auto* both = dynamic_cast<std::fstream*>(in))
    both->close();
}

bool ValidMethod(const std::string& method) {
  if (method.empty()) return false;
  // The bytes are unsigned so that those from 0x80 up fall under `c >= 0x7f` instead of comparing
  // as negative. "GET" passes; "GE T" fails at the space.
  for (unsigned char c : method) {
    if (c <= ' ' || c >= 0x7f ||
        std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) !=
            std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

Request::Request(std::string url) : raw_url_(std::move(url)) {}

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}

Request& Request::Add(std::string_view name, std::string value) {
  header_.Add(name, std::move(value));
  return *this;
}

Request& Request::Set(std::string_view name, std::string value) {
  header_.Set(name, std::move(value));
  return *this;
}

Request& Request::Query(const std::string& name, std::string value) {
  query_params_[name].push_back(std::move(value));
  return *this;
}

Request& Request::Field(const std::string& name, std::string value) {
  form_params_[name].push_back(std::move(value));
  return *this;
}

Request& Request::File(const std::string& field_name, rest::File file) {
  files_[field_name].push_back(std::move(file));
  return *this;
}

Request& Request::Body(std::string bytes) {
  body_kind_ = BodyKind::kBytes;
  body_bytes_ = std::move(bytes);
  return *this;
}

Request& Request::Body(std::shared_ptr<std::istream> reader) {
  // A null reader means no body, so `BuildBody` can dereference `body_reader_` whenever the kind
  // is `kReader`.
  body_kind_ = reader ? BodyKind::kReader : BodyKind::kNone;
  body_reader_ = std::move(reader);
  return *this;
}

Request& Request::JSONBody(Json value) {
  body_kind_ = BodyKind::kJSON;
  body_json_ = std::move(value);
  return *this;
}

MaybeError Request::Build(HTTPRequest* out) {
  HTTPRequest built;
  built.method = method_;
  built.url = raw_url_;
  if (!raw_url_.empty() && !query_params_.empty()) {
    URL url;
    if (auto err = ParseURL(raw_url_, &url)) return err;
    Values query = ParseQuery(url.query);
    for (const auto& [name, values] : query_params_) {
      for (const std::string& value : values) query[name].push_back(value);
    }
    url.query = EncodeValues(query);
    url.has_query = true;
    built.url = url.String();
  }
  if (auto err = BuildBody(&built.body)) return err;
  if (!ValidMethod(method_)) return MakeError(Sprintf("net/http: invalid method %q", {method_}));
  // Copied only now because `BuildBody` may have just set "Content-Type" in `header_`.
  built.header = header_;
  *out = std::move(built);
  return std::nullopt;
}

MaybeError Request::BuildBody(std::string* out) {
  if (!files_.empty()) return BuildMultipart(out);
  if (form_params_.empty()) {
    switch (body_kind_) {
      case BodyKind::kNone:
        out->clear();
        return std::nullopt;
      case BodyKind::kBytes:
        *out = body_bytes_;
        return std::nullopt;
      case BodyKind::kReader:
        return ReadAll(*body_reader_, out);
      case BodyKind::kJSON:
        try {
          *out = EncodeJSON(body_json_);
        } catch (const std::exception& e) {
          return MakeError(Sprintf("Invalid JSON request: %v", {JSONExceptionText(e)}));
        }
        return std::nullopt;
    }
  }
  header_.Set("Content-Type", "application/x-www-form-urlencoded");
  *out = EncodeValues(form_params_);
  return std::nullopt;
}

MaybeError Request::BuildMultipart(std::string* out) {
  MultipartWriter writer;
  MaybeError failure;
  for (const auto& [field, files] : files_) {
    for (const rest::File& file : files) {
      writer.CreateFormFile(field, file.name,
                            file.type.empty() ? "application/octet-stream" : file.type);
      std::string content;
      // A file without a stream still gets its part, with empty content.
      if (file.content) failure = ReadAll(*file.content, &content);
      if (failure) break;
      writer.Write(content);
    }
    if (failure) break;
  }
  // Runs before the failure check so that the files are closed on both paths.
  ReleaseFiles();
  if (failure) return failure;
  for (const auto& [field, values] : form_params_) {
    for (const std::string& value : values) writer.WriteField(field, value);
  }
  header_.Set("Content-Type", writer.FormDataContentType());
  *out = writer.Close();
  return std::nullopt;
}

void Request::ReleaseFiles() {
  for (auto& [field, files] : files_) {
    for (rest::File& file : files) {
      if (file.content) CloseStream(file.content.get());
    }
  }
}

}  // namespace tq::sdk::rest
