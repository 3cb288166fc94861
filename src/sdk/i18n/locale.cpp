#include "sdk/i18n/locale.h"

#include "sdk/i18n/asset.h"
#include "sdk/i18n/i18n.h"
#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {

namespace {

constexpr char kSuffix[] = ".all.json";

bool IsAlpha(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsAlnum(char c) {
  return IsAlpha(c) || (c >= '0' && c <= '9');
}

// Expects lower-cased input, as ParseLanguageTags passes it: an upper-case letter would fail the
// checks.
bool WellFormed(const std::string& tag) {
  std::size_t start = 0;
  for (int index = 0;; ++index) {
    std::size_t end = tag.find('-', start);
    std::string sub = tag.substr(start, end == std::string::npos ? end : end - start);
    if (index == 0) {
      if (sub.size() < 2 || sub.size() > 3) return false;
      for (char c : sub)
        if (!IsAlpha(c)) return false;
    } else {
      if (sub.empty() || sub.size() > 8) return false;
      for (char c : sub)
        if (!IsAlnum(c)) return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string ChineseScript(const std::string& tag) {
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-hk" || tag == "zh-tw") return "zh-hant";
  return tag;
}

}  // namespace

std::string normalizeLocale(const std::string& name) {
  return LanguageTag(name);
}

std::map<std::string, std::string> supportedLocales() {
  std::map<std::string, std::string> locales;
  const std::string prefix = kResourcePath;
  const std::string suffix = kSuffix;
  for (const std::string& path : AssetNames(embedded::sdk_assets)) {
    // The length test comes first: it rules out an empty name and keeps the subtraction in the
    // last comparison from wrapping. For "i18n/resources/en_US.all.json", 29 characters less 15
    // and 9 leave the five of "en_US".
    if (path.size() <= prefix.size() + suffix.size() ||
        path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    locales[normalizeLocale(name)] = path;
  }
  return locales;
}

MaybeError loadAsset(const std::string& path) {
  // Without a slash, npos + 1 is 0 and the whole path is the file name. The resulting tag must
  // equal the key from supportedLocales, because Tfunc looks messages up under that key.
  std::string file = path.substr(path.find_last_of('/') + 1);
  std::string name = file.substr(0, file.find('.'));
  return LoadCompiledCatalogue(embedded::sdk_catalogues, Asset, path, LanguageTag(name));
}

std::vector<std::string> ParseLanguageTags(const std::string& text) {
  std::vector<std::string> tags;
  std::string normal = normalizeLocale(text);
  std::size_t start = 0;
  // For "de-de;fr" the pieces end at 5 and 8, and start then becomes 9, past the size of 8. An
  // empty piece, as after a trailing separator, is dropped by WellFormed.
  while (start <= normal.size()) {
    std::size_t end = normal.find_first_of(",;", start);
    if (end == std::string::npos) end = normal.size();
    std::string tag = Trim(normal.substr(start, end - start));
    if (WellFormed(tag)) tags.push_back(tag);
    start = end + 1;
  }
  return tags;
}

std::optional<std::pair<std::string, std::string>> ChooseCatalogue(
    const std::vector<std::string>& locales, const std::map<std::string, std::string>& catalogues) {
  for (const std::string& locale : locales) {
    if (locale.empty()) continue;
    // Compared before normalising, and it ends the whole search, so locales later in the list are
    // not tried.
    if (locale == "en_US") return std::nullopt;
    for (const std::string& parsed : ParseLanguageTags(locale)) {
      std::string prefix = ChineseScript(parsed);
      // With only "de-de" on offer, "de-ch" matches nothing, is cut to "de" and then picks
      // "de-de". The map is sorted, so a bare "zh" takes "zh-hans" ahead of "zh-hant".
      while (!prefix.empty()) {
        for (const auto& entry : catalogues)
          if (entry.first.compare(0, prefix.size(), prefix) == 0) return entry;
        std::size_t dash = prefix.rfind('-');
        prefix = dash == std::string::npos ? "" : prefix.substr(0, dash);
      }
    }
  }
  return std::nullopt;
}

MaybeError Tfunc(const std::vector<std::string>& locales, TranslationFunc* out) {
  *out = Bound().English();
  auto chosen = ChooseCatalogue(locales, supportedLocales());
  if (!chosen) return std::nullopt;
  if (auto err = loadAsset(chosen->second)) return err;
  out->tag = chosen->first;
  out->path = chosen->second;
  return std::nullopt;
}

}  // namespace tq::sdk::i18n
