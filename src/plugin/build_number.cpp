#include "plugin/build_number.h"

namespace tq::plugin {

// Injected by the build system (the PluginBuildNumber cache variable).
const char* const PluginBuildNumber = TQ_PLUGIN_BUILD_NUMBER;

std::string DynamicBuildNumber;

}  // namespace tq::plugin
