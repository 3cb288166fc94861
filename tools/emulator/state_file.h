// The optional state file that keeps the emulated service's data between runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "emulator/state.h"
#include "sdk/error.h"

namespace tq::emulator {

/// Replaces the file at `path` with `data` through a temporary file in the same directory
/// that is flushed to disk before it is renamed over the old one, so a crash leaves either
/// the old or the new file. New files get `mode`.
MaybeError WriteFileSafely(const std::string& path, std::string_view data, mode_t mode);

/// Reads the state file into `state`; a missing file sets `found` to false and is no
/// error. A file that cannot be read or decoded is an error and `state` is unchanged.
MaybeError LoadStateFile(const std::string& path, State* state, bool* found);

/// Writes the data of `state` to the state file.
MaybeError SaveStateFile(const std::string& path, const State& state);

}  // namespace tq::emulator
