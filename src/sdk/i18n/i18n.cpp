#include "sdk/i18n/i18n.h"

#include "sdk/i18n/locale.h"
#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {

Binding& Bound() {
  static Binding binding(std::string(kResourcePath) + "en_US.all.json", Asset,
                         embedded::sdk_catalogues);
  return binding;
}

MaybeError BindEnglish() {
  TranslationFunc f = Bound().English();
  Bound().Set(f);
  return LoadCompiledCatalogue(f.compiled, f.asset, f.path, f.tag);
}

MaybeError BindLocale(const std::string& locale) {
  TranslationFunc f;
  MaybeError err = Tfunc({locale}, &f);
  Bound().Set(f);
  return err;
}

}  // namespace tq::sdk::i18n
