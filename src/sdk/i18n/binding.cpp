#include "sdk/i18n/binding.h"

namespace tq::sdk::i18n {

Binding::Binding(std::string english_path, AssetFunc asset,
                 const embedded::CompiledCatalogue* compiled) {
  english_.tag = kEnglishTag;
  english_.path = std::move(english_path);
  english_.english_path = english_.path;
  english_.asset = asset;
  english_.compiled = compiled;
  f_ = english_;
}

void Binding::Set(const TranslationFunc& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f_ = f;
}

TranslationFunc Binding::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return f_;
}

std::string Binding::T(const std::string& id, const Values& values) const {
  return Translate(Get(), id, values);
}

std::string Binding::T(const std::string& id, long long count, const Values& values) const {
  return T(id, WithCount(count, values));
}

}  // namespace tq::sdk::i18n
