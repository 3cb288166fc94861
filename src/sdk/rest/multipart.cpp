/*
 * Builds a multipart/form-data body in one string. Each part starts with a delimiter and its
 * headers, its content is appended after them, and Close ends the body and hands it over, so it
 * has to be the last call.
 */
#include "sdk/rest/multipart.h"

#include "sdk/random_bytes.h"

namespace tq::sdk::rest {

MultipartWriter::MultipartWriter() {
  static const char kHex[] = "0123456789abcdef";
  unsigned char random[30];
  RandomBytes(random, sizeof random);
  for (unsigned byte : random) {
    // Each byte gives two digits, high half first: 0xAF becomes "af". The 60 digits stay within
    // the 70 characters a boundary may have.
    boundary_ += kHex[byte >> 4];
    boundary_ += kHex[byte & 15];
  }
}

std::string MultipartWriter::FormDataContentType() const {
  return "multipart/form-data; boundary=" + boundary_;
}

void MultipartWriter::StartPart(const std::string& headers) {
  // The line break before a delimiter belongs to the delimiter, not to the content before it, so
  // the first part has none.
  body_ += first_ ? "--" : "\r\n--";
  first_ = false;
  // The caller ends each header line with CR LF; the one added here makes the empty line before
  // the content.
  body_ += boundary_ + "\r\n" + headers + "\r\n";
}

void MultipartWriter::CreateFormFile(std::string_view field, std::string_view file_name,
                                     std::string_view content_type) {
  StartPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(field) + "\"; filename=\"" +
            EscapeQuotes(file_name) + "\"\r\nContent-Type: " + std::string(content_type) + "\r\n");
}

void MultipartWriter::WriteField(std::string_view field, std::string_view value) {
  StartPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(field) + "\"\r\n");
  body_.append(value);
}

std::string MultipartWriter::Close() {
  body_ += (first_ ? "--" : "\r\n--") + boundary_ + "--\r\n";
  return std::move(body_);
}

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A line break would end the part header early and let a name add headers of its own.
    if (c == '\r') {
      out += "%0D";
      continue;
    }
    if (c == '\n') {
      out += "%0A";
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace tq::sdk::rest
