#pragma once

#include <string>

namespace tq::plugin {

/// The decimal build number fixed when the executable was built (may be empty).
extern const char* const PluginBuildNumber;

/// The build number reported to the host; `Main` copies `PluginBuildNumber` into it
/// first thing, and an empty value is reported as 10000.
extern std::string DynamicBuildNumber;

}  // namespace tq::plugin
