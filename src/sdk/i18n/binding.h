// A translation function that start-up can rebind while messages are being translated;
// the SDK's and the plug-in's `T` each own one.
#pragma once

#include <mutex>
#include <string>

#include "sdk/i18n/translation_func.h"

namespace tq::sdk::i18n {

class Binding {
 public:
  explicit Binding(TranslationFunc f) : f_(std::move(f)) {}

  void Set(const TranslationFunc& f);
  TranslationFunc Get() const;
  /// `id` translated with the bound function, placeholders filled.
  std::string T(const std::string& id, const Values& values) const;
  /// `T` with a count, which is also available to the message as "{{.Count}}".
  std::string T(const std::string& id, long long count, const Values& values) const;

 private:
  mutable std::mutex mutex_;
  TranslationFunc f_;
};

}  // namespace tq::sdk::i18n
