#pragma once

#include <string>
#include <string_view>

namespace tq::sdk::rest {

/// Writes a "multipart/form-data" body into a text, with a random boundary.
class MultipartWriter {
 public:
  MultipartWriter();
  /// The boundary: 60 random hexadecimal digits.
  const std::string& Boundary() const { return boundary_; }
  /// "multipart/form-data; boundary=" followed by the boundary.
  std::string FormDataContentType() const;
  /// Starts a file part; its content follows through `Write`.
  void CreateFormFile(std::string_view field, std::string_view file_name,
                      std::string_view content_type);
  /// A plain field part with its value.
  void WriteField(std::string_view field, std::string_view value);
  /// Appends content to the current part.
  void Write(std::string_view data) { body_.append(data); }
  /// Writes the closing boundary and returns the body.
  std::string Close();

 private:
  void StartPart(const std::string& headers);

  std::string boundary_;
  std::string body_;
  bool first_ = true;
};

/// `text` with each backslash doubled and each double quote preceded by a backslash, for a
/// quoted parameter of a part header; carriage returns and line feeds become "%0D" and
/// "%0A".
std::string EscapeQuotes(std::string_view text);

}  // namespace tq::sdk::rest
