#pragma once

#include <cstddef>
#include <string>

namespace tq::plugin {

/// The metadata document as the executable answers "SendMetadata" when the plug-in's
/// translation function is bound to one catalogue, prepared when the executable is built.
struct PreparedMetadata {
  const char* catalogue;  ///< the catalogue's path name; null ends a table
  const char* document;
  std::size_t size;
};

/// The documents of all plug-in catalogues; generated, and linked only into the executable.
extern const PreparedMetadata kPreparedMetadata[];

/// The entry of `table` for the catalogue `path`, or null.
const PreparedMetadata* FindPreparedMetadata(const PreparedMetadata* table,
                                             const std::string& path);

}  // namespace tq::plugin
