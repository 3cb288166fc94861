#include "plugin/i18n/i18n.h"

#include "plugin/i18n/asset.h"
#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/locale.h"
#include "sdk/i18n/asset.h"
#include "sdk/i18n/store.h"

namespace tq::plugin::i18n {

namespace {

std::string CataloguePath(const std::string& locale) {
  return kResourcePath + locale + ".all.json";
}

}  // namespace

sdk::i18n::Binding& Bound() {
  static sdk::i18n::Binding binding(CataloguePath("en_US"), Asset, embedded::plugin_catalogues);
  return binding;
}

MaybeError loadFromAsset(const std::string& locale) {
  return sdk::i18n::LoadCompiledCatalogue(embedded::plugin_catalogues, Asset, CataloguePath(locale),
                                          sdk::i18n::LanguageTag(locale));
}

MaybeError initWithLocale(const std::string& locale, TranslationFunc* out) {
  *out = Bound().English();
  // Languages whose catalogue is not (yet) shipped are shown in English.
  if (!sdk::i18n::HasAsset(embedded::plugin_assets, CataloguePath(locale)))
    return loadFromAsset("en_US");
  if (auto err = loadFromAsset(locale)) return err;
  out->tag = sdk::i18n::LanguageTag(locale);
  out->path = CataloguePath(locale);
  return std::nullopt;
}

MaybeError Init(const std::string& host_locale, detection::Detector& detector,
                TranslationFunc* out) {
  return initWithLocale(ChooseLocale(host_locale, detector), out);
}

MaybeError SetUpTranslations(const std::string& host_locale, detection::Detector& detector) {
  MaybeError sdk_err = sdk::i18n::BindEnglish();
  TranslationFunc f;
  MaybeError err = Init(host_locale, detector, &f);
  Bound().Set(f);
  return sdk_err ? sdk_err : err;
}

MaybeError SetUpTranslations(const std::string& host_locale) {
  detection::SystemLocaleDetector detector;
  return SetUpTranslations(host_locale, detector);
}

}  // namespace tq::plugin::i18n
