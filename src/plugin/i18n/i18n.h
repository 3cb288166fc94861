#pragma once

#include <string>

#include "plugin/i18n/detection/detector.h"
#include "sdk/error.h"
#include "sdk/i18n/i18n.h"

namespace tq::plugin::i18n {

using Values = sdk::i18n::Values;
using TranslationFunc = sdk::i18n::TranslationFunc;

/// The plug-in's catalogues and the function its `T` is bound to: bound once at start-up
/// to the host's or the system's language, English until then.
sdk::i18n::Binding& Bound();

/// The plug-in's translation function.
inline std::string T(const std::string& id, const Values& values = {}) {
  return Bound().T(id, values);
}
/// `T` with a count, which is also available to the message as "{{.Count}}".
inline std::string T(const std::string& id, long long count, const Values& values = {}) {
  return Bound().T(id, count, values);
}

/// Loads the plug-in catalogue `locale` (a catalogue name such as "de_DE") into the
/// store under its language tag.
MaybeError loadFromAsset(const std::string& locale);

/// The translation function of the plug-in catalogue `locale`, in `out`, its catalogue
/// loaded. Without such a catalogue, English. The error is the loader's (a damaged
/// executable); `out` is then English.
MaybeError initWithLocale(const std::string& locale, TranslationFunc* out);

/// The plug-in's language choice (`ChooseLocale`) made into a translation function.
/// `host_locale` is the host configuration's `Locale()` ("" when it has none; errors of
/// reading the host configuration are not this function's concern).
MaybeError Init(const std::string& host_locale, detection::Detector& detector,
                TranslationFunc* out);

/// Start-up, before the command catalogue is built: binds the SDK's `T` to "en_US" and
/// the plug-in's `T` through `Init`. The error is a loader's "Could not load ..." text
/// (a damaged executable); whatever could not be loaded stays untranslated English.
MaybeError SetUpTranslations(const std::string& host_locale, detection::Detector& detector);

/// `SetUpTranslations` with the operating system's locale detector.
MaybeError SetUpTranslations(const std::string& host_locale);

}  // namespace tq::plugin::i18n
