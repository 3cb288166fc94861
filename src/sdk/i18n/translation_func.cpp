#include "sdk/i18n/translation_func.h"

#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool Find(const TranslationFunc& f, const std::string& path, const std::string& tag,
          const std::string& id, std::string* out) {
  // A catalogue that cannot be read leaves its messages untranslated; binding the locale
  // at start-up reports it, so a lookup has nothing to add.
  if (f.compiled && !path.empty())
    (void)LoadCompiledCatalogue(f.compiled, f.asset, path, tag);
  else if (f.asset && !path.empty())
    (void)LoadCatalogue(f.asset, path, tag);
  return LookUp(tag, id, out);
}

}  // namespace

std::string FillPlaceholders(const std::string& text, const Values& values) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    std::size_t open = text.find("{{.", i);
    if (open == std::string::npos) break;
    // In "Hi {{.Name}}!" open is 3 and end stops at 10, where "}}" must follow; scanning resumes
    // at 12.
    std::size_t end = open + 3;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == open + 3 || text.compare(end, 2, "}}") != 0) {
      // Not a placeholder: keep it as written.
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    out.append(text, i, open - i);
    auto it = values.find(text.substr(open + 3, end - open - 3));
    // The value goes straight to the output and is not scanned again, so braces inside it stay as
    // written.
    out += it == values.end() ? "<no value>" : it->second;
    i = end + 2;
  }
  out.append(text, i);
  return out;
}

std::string Translate(const TranslationFunc& f, const std::string& id, const Values& values) {
  std::string text;
  bool found = Find(f, f.path, f.tag, id, &text);
  // When the bound language is already English, a second look-up is skipped.
  if (!found && f.tag != kEnglishTag) found = Find(f, f.english_path, kEnglishTag, id, &text);
  if (!found) return id;
  std::string result = FillPlaceholders(text, values);
  return result.empty() ? id : result;
}

Values WithCount(long long count, const Values& values) {
  Values v = values;
  // Replaces a "Count" that the caller passed.
  v["Count"] = std::to_string(count);
  return v;
}

}  // namespace tq::sdk::i18n
