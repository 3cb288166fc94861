/*
 * Guards one translation function with a mutex. Translating works on a copy, so the lock is not
 * held while a catalogue loads, and a concurrent Set affects later calls.
 */
#include "sdk/i18n/binding.h"

namespace tq::sdk::i18n {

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
