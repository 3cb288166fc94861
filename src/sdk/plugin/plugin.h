#pragma once

#include <string>
#include <vector>

#include "sdk/error.h"
#include "sdk/outcome.h"
#include "sdk/plugin/plugin_metadata.h"

namespace tq::sdk::plugin {

class PluginContext;

/// The contract between the entry dispatcher and a plug-in object.
class Plugin {
 public:
  virtual ~Plugin() = default;

  /// Fills `out` with the plug-in's self-description. An error is a build defect (such
  /// as an invalid build number), not a run-time condition.
  virtual MaybeError GetMetadata(PluginMetadata* out) = 0;

  /// Runs one command line (the command name first, without the namespace) in the host
  /// session `context`; returns how it ended.
  virtual Outcome Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

}  // namespace tq::sdk::plugin
