#include "sdk/i18n/i18n.h"

#include <mutex>

#include "sdk/i18n/locale.h"
#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {

namespace {

struct Binding {
  std::mutex mutex;
  TranslationFunc f = EnglishT();
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

TranslationFunc EnglishT() {
  TranslationFunc f;
  f.tag = kEnglishTag;
  f.path = std::string(kResourcePath) + "en_US.all.json";
  f.english_path = f.path;
  f.asset = Asset;
  return f;
}

std::string T(const std::string& id, const Values& values) {
  return Translate(CurrentT(), id, values);
}

std::string T(const std::string& id, long long count, const Values& values) {
  return T(id, WithCount(count, values));
}

void SetT(const TranslationFunc& f) {
  Binding& b = TheBinding();
  std::lock_guard<std::mutex> lock(b.mutex);
  b.f = f;
}

TranslationFunc CurrentT() {
  Binding& b = TheBinding();
  std::lock_guard<std::mutex> lock(b.mutex);
  return b.f;
}

MaybeError BindEnglish() {
  TranslationFunc f = EnglishT();
  SetT(f);
  return LoadCatalogue(f.asset, f.path, f.tag);
}

MaybeError BindLocale(const std::string& locale) {
  TranslationFunc f;
  MaybeError err = Tfunc({locale}, &f);
  SetT(f);
  return err;
}

}  // namespace tq::sdk::i18n
