#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tq {

/// JSON value whose objects keep their members in insertion order: records put their
/// fields in declaration order, maps put theirs sorted.
using Json = nlohmann::ordered_json;

/// How `EncodeJSON` lays out its text.
struct JSONStyle {
  std::string prefix;      ///< written at the start of every line after the first
  std::string indent;      ///< one level of indentation; empty gives compact text
  bool sort_keys = false;  ///< write object members in byte order of their keys
};

/// Encodes `value` the way the service's and the host's own encoder do: "<", ">", "&",
/// U+2028 and U+2029 as \u escapes (and, unlike those, the C1 controls U+0080 to U+009F), other
/// non-ASCII as UTF-8 (invalid bytes become U+FFFD), numbers in their shortest form (2.0 is written
/// 2), and no line end at the end.
std::string EncodeJSON(const Json& value, const JSONStyle& style = {});

/// `EncodeJSON` with `indent` per level and no prefix.
std::string EncodeJSONIndent(const Json& value, const std::string& indent);

/// Writes a JSON string literal for `text` with the escaping of `EncodeJSON`.
void AppendJSONString(std::string& out, std::string_view text);

/// Whether `AppendJSONString` copies `text` as it stands, between quotes.
bool IsPlainJSONText(std::string_view text);

/// Whether `text` is well-formed UTF-8, which a JSON text must be; `EncodeJSON` writes
/// U+FFFD for each byte that is not.
bool IsValidUTF8(std::string_view text);

/// The shortest decimal text of `value` without exponent unless it is very large or
/// small, as the JSON encoder writes numbers (2 gives "2", 0.5 gives "0.5").
std::string FormatJSONNumber(double value);

}  // namespace tq
