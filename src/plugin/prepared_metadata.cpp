/*
 * Finds a catalogue's prepared document by scanning to the null `catalogue` terminator; a null
 * table yields null.
 */
#include "plugin/prepared_metadata.h"

namespace tq::plugin {

const PreparedMetadata* FindPreparedMetadata(const PreparedMetadata* table,
                                             const std::string& path) {
  for (const PreparedMetadata* p = table; p && p->catalogue; ++p)
    if (path == p->catalogue) return p;
  return nullptr;
}

}  // namespace tq::plugin
