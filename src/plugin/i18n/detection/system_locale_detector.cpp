/*
 * Takes the first non-empty locale variable, validates and rewrites it as a tag, and cuts the
 * language from that tag on request.
 */
#include "plugin/i18n/detection/system_locale_detector.h"

#include <cstdlib>

namespace tq::plugin::i18n::detection {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string TagFromPosixLocale(const std::string& value) {
  std::string name = value.substr(0, value.find_first_of(".@"));
  // The empty check comes before `name[0]` is read; "C.UTF-8" has already been cut to "C" here.
  if (name == "C" || name == "POSIX" || name.empty() || !IsLetter(name[0])) return "";
  for (char& c : name) {
    if (c == '_')
      c = '-';
    else if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '-')
      return "";
  }
  return name;
}

std::string LanguageOfTag(const std::string& tag) {
  // Without a "-", `find` gives npos and the whole tag is returned, so "de" stays "de".
  return tag.substr(0, tag.find('-'));
}

std::string SystemLocaleDetector::DetectLocale() {
  // POSIX precedence: the first of these that is set decides, even when it names "C".
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return TagFromPosixLocale(value);
  }
  return "";
}

std::string SystemLocaleDetector::DetectLanguage() {
  return LanguageOfTag(DetectLocale());
}

}  // namespace tq::plugin::i18n::detection
