// A translation function that start-up can rebind while messages are being translated;
// the SDK's and the plug-in's `T` each own one.
#pragma once

#include <mutex>
#include <string>

#include "sdk/i18n/translation_func.h"

namespace tq::sdk::i18n {

class Binding {
 public:
  /// A family of catalogues whose "en_US" one is `english_path`, read through `asset` or
  /// compiled in (`compiled`); bound to English.
  Binding(std::string english_path, AssetFunc asset, const embedded::CompiledCatalogue* compiled);

  /// The function over the family's English catalogue.
  TranslationFunc English() const { return english_; }
  /// Binds `T` to `f`.
  void Set(const TranslationFunc& f);
  /// The function `T` is bound to.
  TranslationFunc Get() const;
  /// `id` translated with the bound function, placeholders filled.
  std::string T(const std::string& id, const Values& values) const;
  /// `T` with a count, which is also available to the message as "{{.Count}}".
  std::string T(const std::string& id, long long count, const Values& values) const;

 private:
  TranslationFunc english_;
  mutable std::mutex mutex_;
  TranslationFunc f_;
};

}  // namespace tq::sdk::i18n
