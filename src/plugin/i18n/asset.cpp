/*
 * Looks `path` up among the plug-in's embedded files first, then the SDK's, whose lookup also
 * reports an unknown path.
 */
#include "plugin/i18n/asset.h"

#include "sdk/i18n/asset.h"

namespace tq::plugin::i18n {

MaybeError Asset(const std::string& path, std::string* out) {
  if (sdk::i18n::HasAsset(embedded::plugin_assets, path))
    return sdk::i18n::AssetIn(embedded::plugin_assets, path, out);
  return sdk::i18n::AssetIn(embedded::sdk_assets, path, out);
}

}  // namespace tq::plugin::i18n
