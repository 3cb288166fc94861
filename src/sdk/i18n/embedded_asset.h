#pragma once

#include <cstddef>

namespace tq::embedded {

/// One file embedded in the executable at build time, gzip-compressed.
struct EmbeddedAsset {
  const char* name;  ///< path name such as "i18n/resources/en_US.all.json"; null ends a table
  const unsigned char* data;
  std::size_t size;
};

/// One message of a compiled catalogue.
struct CatalogueEntry {
  const char* id;
  const char* translation;
};

/// A catalogue laid out at build time from the same file as its `EmbeddedAsset`: its
/// entries sorted by identifier in byte order, one per identifier, so a message is found
/// without decompressing or parsing anything.
struct CompiledCatalogue {
  const char* name;  ///< the asset's path name; null ends a table
  const CatalogueEntry* entries;
  std::size_t count;
};

/// The SDK's message catalogues.
extern const EmbeddedAsset sdk_assets[];
extern const CompiledCatalogue sdk_catalogues[];
/// The plug-in's message catalogues.
extern const EmbeddedAsset plugin_assets[];
extern const CompiledCatalogue plugin_catalogues[];

}  // namespace tq::embedded
