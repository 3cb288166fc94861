// simdjson, opened only by a process that decodes a large answer: linked in the usual way it
// would bring the system's C++ runtime along and cost every start, `SendMetadata` included,
// about two million instructions.
#pragma once

namespace tq {

/// Opens the simdjson library once; false when it cannot be used, in which case no simdjson
/// parser may be built and answers are decoded the ordinary way.
bool LoadSimdjson();

}  // namespace tq
