/*
 * Holds the SDK's one translation binding and the start-up calls that choose its language. T, SetT
 * and CurrentT all go through that binding, which starts as English.
 */
#include "sdk/i18n/i18n.h"

#include "sdk/i18n/binding.h"
#include "sdk/i18n/locale.h"
#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {

namespace {

sdk::i18n::Binding& TheBinding() {
  // Built on first use, so T works even before start-up has bound anything.
  static sdk::i18n::Binding binding(EnglishT());
  return binding;
}

}  // namespace

TranslationFunc EnglishT() {
  TranslationFunc f;
  f.tag = kEnglishTag;
  f.path = std::string(kResourcePath) + "en_US.all.json";
  f.english_path = f.path;
  f.asset = Asset;
  f.compiled = embedded::sdk_catalogues;
  return f;
}

std::string T(const std::string& id, const Values& values) {
  return TheBinding().T(id, values);
}

std::string T(const std::string& id, long long count, const Values& values) {
  return TheBinding().T(id, count, values);
}

void SetT(const TranslationFunc& f) {
  TheBinding().Set(f);
}

TranslationFunc CurrentT() {
  return TheBinding().Get();
}

MaybeError BindEnglish() {
  TranslationFunc f = EnglishT();
  // Bound before loading, so T has its English function even when the load fails.
  SetT(f);
  return LoadCompiledCatalogue(f.compiled, f.asset, f.path, f.tag);
}

MaybeError BindLocale(const std::string& locale) {
  TranslationFunc f;
  MaybeError err = Tfunc({locale}, &f);
  // Bound on error too, since Tfunc then leaves English in f.
  SetT(f);
  return err;
}

}  // namespace tq::sdk::i18n
