// A locale detector that reports what the test gives it.
#pragma once

#include <string>
#include <utility>

#include "plugin/i18n/locale.h"

namespace tq::plugin::i18n {

class FixedDetector : public detection::Detector {
 public:
  explicit FixedDetector(std::string locale) : locale_(std::move(locale)) {}
  std::string DetectLocale() override { return locale_; }
  std::string DetectLanguage() override { return locale_.substr(0, locale_.find('-')); }

 private:
  std::string locale_;
};

}  // namespace tq::plugin::i18n
