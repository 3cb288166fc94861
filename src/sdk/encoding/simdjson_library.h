// simdjson, opened only by a process that decodes a large answer: linked in the usual way it
// would bring the system's C++ runtime along and cost every start, `SendMetadata` included,
// about two million instructions.
#pragma once

#include <string>

namespace tq {

/// Opens the simdjson library once; false when it cannot be used, in which case no simdjson
/// parser may be built and answers are decoded the ordinary way.
bool LoadSimdjson();

/// Names the library to open instead of the one built against (for tests).
void SetSimdjsonLibraryName(const std::string& name);

}  // namespace tq
