#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::embedded {

/// One file embedded in the executable at build time, gzip-compressed.
struct EmbeddedAsset {
  const char* name;  ///< path name such as "i18n/resources/en_US.all.json"; null ends a table
  const unsigned char* data;
  std::size_t size;
};

/// One message of a compiled catalogue: offsets of two NUL-ended texts in its `text`.
/// Offsets rather than pointers, so that the loader has nothing to relocate.
struct CatalogueEntry {
  std::uint32_t id;
  std::uint32_t translation;
};

/// A catalogue laid out at build time from the same file as its `EmbeddedAsset`: its
/// entries sorted by identifier in byte order, one per identifier, so a message is found
/// without decompressing or parsing anything.
struct CompiledCatalogue {
  const char* name;  ///< the asset's path name; null ends a table
  const char* text;  ///< all identifiers and translations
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
