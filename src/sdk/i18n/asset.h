#pragma once

#include <string>
#include <vector>

#include "sdk/error.h"
#include "sdk/i18n/embedded_asset.h"

namespace tq::sdk::i18n {

/// Reads one embedded file by its path name into `out`.
using AssetFunc = MaybeError (*)(const std::string& path, std::string* out);

/// The decompressed content of the file `path` of `table`; backslashes in `path` are read
/// as forward slashes. An unknown path gives "Asset <path> not found", a damaged file
/// "Asset <path> can't read by error: <cause>".
MaybeError AssetIn(const embedded::EmbeddedAsset* table, const std::string& path, std::string* out);

/// Whether `table` holds the file `path` (backslashes read as forward slashes).
bool HasAsset(const embedded::EmbeddedAsset* table, const std::string& path);

/// The path names of all files of `table`, in table order.
std::vector<std::string> AssetNames(const embedded::EmbeddedAsset* table);

/// `AssetIn` over the SDK's own catalogues ("i18n/resources/<name>.all.json").
MaybeError Asset(const std::string& path, std::string* out);

}  // namespace tq::sdk::i18n
