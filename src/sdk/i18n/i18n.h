#pragma once

#include <string>

#include "sdk/error.h"
#include "sdk/i18n/binding.h"
#include "sdk/i18n/translation_func.h"

namespace tq::sdk::i18n {

/// The SDK's catalogues and the function its `T` is bound to: English until start-up binds
/// another.
Binding& Bound();

/// The SDK's translation function: the translation of `id` in the SDK's current
/// language with its placeholders filled, or `id` unchanged when it has none.
inline std::string T(const std::string& id, const Values& values = {}) {
  return Bound().T(id, values);
}
/// `T` with a count, which is also available to the message as "{{.Count}}".
inline std::string T(const std::string& id, long long count, const Values& values = {}) {
  return Bound().T(id, count, values);
}

/// Start-up: loads the SDK's English catalogue and binds `T` to it. The error (a damaged
/// executable) is the loader's "Could not load ..." text.
MaybeError BindEnglish();

/// Command mode: rebinds `T` to `Tfunc({locale})`, the host configuration's locale. The
/// error is the loader's "Could not load ..." text; `T` is then English.
MaybeError BindLocale(const std::string& locale);

}  // namespace tq::sdk::i18n
