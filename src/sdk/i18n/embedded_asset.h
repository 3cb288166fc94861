#pragma once

#include <cstddef>

namespace tq::embedded {

/// One file embedded in the executable at build time, gzip-compressed.
struct EmbeddedAsset {
  const char* name;  ///< path name such as "i18n/resources/en_US.all.json"; null ends a table
  const unsigned char* data;
  std::size_t size;
};

/// The SDK's message catalogues.
extern const EmbeddedAsset sdk_assets[];
/// The plug-in's message catalogues.
extern const EmbeddedAsset plugin_assets[];

}  // namespace tq::embedded
