#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "sdk/error.h"

namespace tq::sdk::configuration {

/// Replaces the file at `path` with `data` so that the file is never seen truncated: the
/// data goes to a temporary file in the same directory, is flushed to disk and is then
/// renamed over the old file. A new file gets the permission bits `mode`; an existing one
/// keeps its bits and owner. A symbolic link is followed, so the file it names is
/// replaced and the link stays; a link to nothing is refused. Temporary files that an
/// interrupted write left beside the file more than a minute ago are removed. On failure
/// the old file is left as it was.
MaybeError WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

/// A hook called before each step of `WriteFileAtomic` ("write", "sync", "rename") with
/// the step's name; an error it returns fails that step. For tests only.
using WriteFileFault = std::function<MaybeError(const std::string& step)>;

/// Installs `fault` for later writes; an empty function removes it.
void SetWriteFileFaultForTesting(WriteFileFault fault);

/// What the installed fault says about `step`; no error when none is installed.
MaybeError InjectedWriteFault(const std::string& step);

}  // namespace tq::sdk::configuration
