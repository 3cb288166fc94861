#include "sdk/encoding/json_parse.h"

#include <sstream>

namespace tq {
namespace {

// Finds nesting deeper than kMaxJSONDepth and more than kMaxJSONValues values without
// building anything. The scan ends with the first top-level array or object, so what
// follows a first value is never judged. Values are one for the document, one for each
// comma inside it, and one for each array or object that is not empty.
MaybeError Scan(std::string_view text, std::string_view what) {
  int depth = 0;
  bool in_string = false;
  bool opened = false;  // an array or object has just begun
  std::size_t values = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (opened && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      opened = false;
      if (c != ']' && c != '}') ++values;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      opened = true;
      if (++depth > kMaxJSONDepth) {
        return MakeError(std::string(what) + " is not usable JSON: nested deeper than " +
                         std::to_string(kMaxJSONDepth) + " levels at byte " +
                         std::to_string(i + 1));
      }
    } else if (c == ']' || c == '}') {
      if (--depth <= 0) break;
    } else if (c == ',' && depth > 0) {
      ++values;
    }
    if (values > kMaxJSONValues) {
      return MakeError(std::string(what) + " is not usable JSON: more than " +
                       std::to_string(kMaxJSONValues) + " values");
    }
  }
  return std::nullopt;
}

// "parse error at line 1, column 2: syntax error ..." becomes "syntax error ... (line 1,
// column 2)", which reads better after the document's name.
Error SyntaxError(std::string_view what, const std::exception& e) {
  std::string text = JSONExceptionText(e);
  const std::string prefix = "parse error at ";
  if (text.rfind(prefix, 0) == 0) {
    size_t colon = text.find(": ", prefix.size());
    if (colon != std::string::npos) {
      std::string where = text.substr(prefix.size(), colon - prefix.size());
      text = text.substr(colon + 2) + " (" + where + ")";
    }
  }
  return MakeError(std::string(what) + " is not valid JSON: " + text);
}

}  // namespace

std::string JSONExceptionText(const std::exception& e) {
  std::string text = e.what();
  if (text.rfind("[json.exception.", 0) == 0) {
    size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

Error TooManyRecords() {
  Error e = MakeError("holds more than " + std::to_string(kMaxJSONRecords) + " records");
  e.kind = ErrorKind::kTooManyRecords;
  return e;
}

Error NameDocument(Error error, std::string_view what) {
  if (error.kind == ErrorKind::kTooManyRecords)
    error.message = std::string(what) + " " + error.message;
  return error;
}

MaybeError ParseJSON(std::string_view text, Json* out, std::string_view what) {
  if (MaybeError err = Scan(text, what)) return err;
  try {
    *out = Json::parse(text);
  } catch (const Json::exception& e) {
    return SyntaxError(what, e);
  }
  return std::nullopt;
}

MaybeError ParseFirstJSON(std::string_view text, Json* out, std::string_view what) {
  if (MaybeError err = Scan(text, what)) return err;
  try {
    std::istringstream in{std::string(text)};
    in >> *out;
  } catch (const Json::exception& e) {
    return SyntaxError(what, e);
  }
  return std::nullopt;
}

}  // namespace tq
