#include "plugin/i18n/locale.h"

#include "plugin/i18n/detection/system_locale_detector.h"
#include "sdk/i18n/asset.h"
#include "sdk/strings.h"

namespace tq::plugin::i18n {

namespace {

bool IsLowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}

// A host locale read like an operating-system one: "de_AT.UTF-8" gives "de-AT".
std::string HostTag(const std::string& locale) {
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

std::string FromTagAndLanguage(const std::string& tag, const std::string& language) {
  // For "de-AT" no entry equals "de_at", so the language "de" decides and gives "de_DE".
  std::string name = supportedLocale(tag);
  if (name.empty()) name = defaultLocaleForLang(language);
  return name.empty() ? "en_US" : name;
}

}  // namespace

std::string normalizeLocale(const std::string& tag) {
  std::string s = tag;
  std::size_t dash = s.find('-');
  if (dash != std::string::npos) s[dash] = '_';
  return sdk::ToLower(s);
}

std::string supportedLocale(const std::string& tag) {
  std::string normal = normalizeLocale(tag);
  for (std::string_view supported : SUPPORTED_LOCALES)
    if (sdk::ToLower(std::string(supported)) == normal) return std::string(supported);
  if (normal == "zh_cn" || normal == "zh_sg") return "zh_Hans";
  if (normal == "zh_hk" || normal == "zh_tw") return "zh_Hant";
  return "";
}

std::string defaultLocaleForLang(const std::string& language) {
  std::string lang = sdk::ToLower(language);
  if (lang.size() != 2 || !IsLowerLetter(lang[0]) || !IsLowerLetter(lang[1])) return "";
  for (std::string_view supported : SUPPORTED_LOCALES)
    if (supported.substr(0, 2) == lang) return std::string(supported);
  return "";
}

std::string ChooseLocale(const std::string& host_locale, detection::Detector& detector) {
  if (host_locale.empty())
    return FromTagAndLanguage(detector.DetectLocale(), detector.DetectLanguage());
  // Checked before any normalizing, so "ja_JP" keeps its own catalogue instead of becoming
  // "ja_JA".
  if (sdk::i18n::HasAsset(embedded::plugin_assets, kResourcePath + host_locale + ".all.json"))
    return host_locale;
  std::string tag = HostTag(host_locale);
  return FromTagAndLanguage(tag, detection::LanguageOfTag(tag));
}

}  // namespace tq::plugin::i18n
