#pragma once

#include <string>

#include "sdk/error.h"
#include "sdk/i18n/asset.h"

namespace tq::sdk::i18n {

/// The store's language tag of a catalogue name: lower-cased, "_" read as "-"
/// ("zh_Hans" gives "zh-hans").
std::string LanguageTag(const std::string& catalogue_name);

/// Parses `json` (an array of {"id", "translation"} objects) into the process-wide
/// store under `tag`, merged with what the tag already holds. A malformed document
/// changes nothing and gives the parser's reason.
MaybeError AddTranslations(const std::string& tag, const std::string& json);

/// Loads the catalogue `path`, read with `asset`, into the store under `tag`, once per
/// process: later calls for the same path give the first call's outcome without reading
/// again. Errors are "Could not load asset '<path>': <cause>" and "Could not load
/// translations '<path>': <cause>".
MaybeError LoadCatalogue(AssetFunc asset, const std::string& path, const std::string& tag);

/// `LoadCatalogue` for a catalogue compiled into `tables`: the table is put into the store
/// as it is, nothing is read or parsed. A path that `tables` lacks is read with `asset`.
MaybeError LoadCompiledCatalogue(const embedded::CompiledCatalogue* tables, AssetFunc asset,
                                 const std::string& path, const std::string& tag);

/// The translation of `id` in the language `tag`, if the store holds one.
bool LookUp(const std::string& tag, const std::string& id, std::string* out);

}  // namespace tq::sdk::i18n
