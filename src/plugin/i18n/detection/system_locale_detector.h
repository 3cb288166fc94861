#pragma once

#include <string>

#include "plugin/i18n/detection/detector.h"

namespace tq::plugin::i18n::detection {

/// The operating system's locale, from the POSIX variables "LC_ALL", "LC_MESSAGES" and
/// "LANG" (the first that is set and not empty).
class SystemLocaleDetector : public Detector {
 public:
  std::string DetectLocale() override;
  std::string DetectLanguage() override;
};

/// The language tag of a POSIX locale value: "de_AT.UTF-8" and "de_AT@euro" give
/// "de-AT"; "C", "POSIX" and anything that is not a locale name give "".
std::string TagFromPosixLocale(const std::string& value);

/// The language part of a tag: the text before the first "-".
std::string LanguageOfTag(const std::string& tag);

}  // namespace tq::plugin::i18n::detection
