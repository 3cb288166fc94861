#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/error.h"
#include "sdk/i18n/translation_func.h"

namespace tq::sdk::i18n {

/// Where the SDK's catalogues live among the embedded files.
inline constexpr char kResourcePath[] = "i18n/resources/";

/// A catalogue name normalised for matching: lower-cased, "_" read as "-".
std::string normalizeLocale(const std::string& name);

/// The SDK's catalogues: normalised name ("zh-hans") to asset path.
std::map<std::string, std::string> supportedLocales();

/// Loads the SDK catalogue `path` into the store under the tag of its name.
MaybeError loadAsset(const std::string& path);

/// The language tags of one locale text: lower-cased, "_" read as "-", split at "," and
/// ";"; tags that are not well-formed (a language of two or three letters, then subtags
/// of one to eight letters or digits) are dropped.
std::vector<std::string> ParseLanguageTags(const std::string& text);

/// The catalogue that the SDK's language choice picks for the given locale texts among
/// `catalogues` (normalised name to path): its normalised name and path, or nothing for
/// English. Empty texts are skipped, "en_US" (exact) stops with English; otherwise each
/// tag, with "zh-cn"/"zh-sg" read as "zh-hans" and "zh-hk"/"zh-tw" as "zh-hant", and then
/// each of its shorter prefixes at "-" boundaries picks the first catalogue whose
/// normalised name begins with it.
std::optional<std::pair<std::string, std::string>> ChooseCatalogue(
    const std::vector<std::string>& locales, const std::map<std::string, std::string>& catalogues);

/// The SDK's language choice for the given locale texts, in `out`: the catalogue that
/// `ChooseCatalogue` picks among the SDK's own, loaded, or English. The error is the
/// loader's; `out` is then English.
MaybeError Tfunc(const std::vector<std::string>& locales, TranslationFunc* out);

}  // namespace tq::sdk::i18n
