#pragma once

#include <string>

namespace tq::plugin::i18n::detection {

/// Finds the user's language in the operating system.
class Detector {
 public:
  virtual ~Detector() = default;

  /// The user's locale as a language tag such as "de-AT", or "" when it cannot be found.
  virtual std::string DetectLocale() = 0;

  /// The language part of `DetectLocale` (before the first "-"), or "".
  virtual std::string DetectLanguage() = 0;
};

}  // namespace tq::plugin::i18n::detection
