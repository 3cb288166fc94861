/*
 * Keeps one process-wide binding that both `T` overloads translate through and that `SetT`
 * replaces. At start-up `SetUpTranslations` binds the SDK's own messages, lets `Init` choose a
 * locale and load its catalogue, and then binds the result here. Texts fetched before that call
 * come out in English.
 */
#include "plugin/i18n/i18n.h"

#include "plugin/i18n/asset.h"
#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/locale.h"
#include "sdk/i18n/asset.h"
#include "sdk/i18n/binding.h"
#include "sdk/i18n/store.h"

namespace tq::plugin::i18n {

namespace {

std::string CataloguePath(const std::string& locale) {
  return kResourcePath + locale + ".all.json";
}

// Built on first use with `EnglishT`, so `T` has a function to call before any `SetT`.
sdk::i18n::Binding& TheBinding() {
  static sdk::i18n::Binding binding(EnglishT());
  return binding;
}

}  // namespace

TranslationFunc EnglishT() {
  TranslationFunc f;
  f.tag = sdk::i18n::kEnglishTag;
  f.path = CataloguePath("en_US");
  f.english_path = f.path;
  f.asset = Asset;
  f.compiled = embedded::plugin_catalogues;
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

MaybeError loadFromAsset(const std::string& locale) {
  return sdk::i18n::LoadCompiledCatalogue(embedded::plugin_catalogues, Asset, CataloguePath(locale),
                                          sdk::i18n::LanguageTag(locale));
}

MaybeError initWithLocale(const std::string& locale, TranslationFunc* out) {
  *out = EnglishT();
  // Languages whose catalogue is not (yet) shipped are shown in English.
  if (!sdk::i18n::HasAsset(embedded::plugin_assets, CataloguePath(locale)))
    return loadFromAsset("en_US");
  // `*out` is still English here, so a failed load leaves the caller a usable function; tag and
  // path change only after success.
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
  // Bound even when `err` is set, since `f` is then the English function; an SDK error takes
  // precedence in the result.
  plugin::i18n::SetT(f);
  return sdk_err ? sdk_err : err;
}

MaybeError SetUpTranslations(const std::string& host_locale) {
  detection::SystemLocaleDetector detector;
  return SetUpTranslations(host_locale, detector);
}

}  // namespace tq::plugin::i18n
