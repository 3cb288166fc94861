#include "sdk/encoding/json_parse.h"

#include <sstream>

namespace tq {
namespace {

// Finds nesting deeper than kMaxJSONDepth without building anything. The scan ends with
// the first top-level array or object, so what follows a first value is never judged.
bool TooDeep(std::string_view text, size_t* offset) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJSONDepth) {
        *offset = i;
        return true;
      }
    } else if (c == ']' || c == '}') {
      if (--depth <= 0) return false;
    }
  }
  return false;
}

Error DepthError(std::string_view what, size_t offset) {
  return MakeError(std::string(what) + " is not usable JSON: nested deeper than " +
                   std::to_string(kMaxJSONDepth) + " levels at byte " + std::to_string(offset + 1));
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

MaybeError ParseJSON(std::string_view text, Json* out, std::string_view what) {
  size_t offset = 0;
  if (TooDeep(text, &offset)) return DepthError(what, offset);
  try {
    *out = Json::parse(text);
  } catch (const Json::exception& e) {
    return SyntaxError(what, e);
  }
  return std::nullopt;
}

MaybeError ParseFirstJSON(std::string_view text, Json* out, std::string_view what) {
  size_t offset = 0;
  if (TooDeep(text, &offset)) return DepthError(what, offset);
  try {
    std::istringstream in{std::string(text)};
    in >> *out;
  } catch (const Json::exception& e) {
    return SyntaxError(what, e);
  }
  return std::nullopt;
}

}  // namespace tq
