#pragma once

#include <string>

#include "sdk/error.h"

namespace tq::plugin::i18n {

/// The decompressed embedded file `path`: a plug-in catalogue
/// ("plugin/i18n/resources/<name>.all.json") or an SDK one ("i18n/resources/...").
/// Backslashes in `path` are read as forward slashes. An unknown path gives
/// "Asset <path> not found", a damaged file "Asset <path> can't read by error: <cause>".
MaybeError Asset(const std::string& path, std::string* out);

}  // namespace tq::plugin::i18n
