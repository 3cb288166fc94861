#pragma once

#include <map>
#include <string>

#include "sdk/i18n/asset.h"

namespace tq::sdk::i18n {

/// Named values for the "{{.Name}}" placeholders of a message, in their text form.
using Values = std::map<std::string, std::string>;

/// The store's language tag of English, the language of the message identifiers.
inline constexpr char kEnglishTag[] = "en-us";

/// A translation function: translates into one language of the shared store. Its
/// catalogue is loaded on first use, so binding costs nothing until a message is shown.
struct TranslationFunc {
  std::string tag = kEnglishTag;  ///< the store's language tag, e.g. "de-de"
  std::string path;               ///< the catalogue of that language; empty: none
  std::string english_path;       ///< the owner's English catalogue; empty: none
  AssetFunc asset = nullptr;      ///< reads the owner's catalogues
  /// the owner's catalogues compiled into the executable, used instead of `asset`
  const embedded::CompiledCatalogue* compiled = nullptr;
};

/// Translates `id` with `f`: the translation with its placeholders filled ("{{.Name}}"
/// becomes the value named Name, "<no value>" when there is none), or `id` unchanged,
/// placeholders unfilled, when there is no translation or it comes out empty. An
/// identifier that the bound language lacks is taken from the English catalogue, so that
/// a message added after a translation was made is shown in English, filled, rather
/// than with raw placeholders.
std::string Translate(const TranslationFunc& f, const std::string& id, const Values& values);

/// `values` with the count added under the name "Count", in decimal.
Values WithCount(long long count, const Values& values);

/// `text` with every "{{.Name}}" replaced by the value named Name, or by "<no value>".
std::string FillPlaceholders(const std::string& text, const Values& values);

}  // namespace tq::sdk::i18n
