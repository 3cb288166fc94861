// The Resource command handler: infrastructure catalogues, user messages and service bindings.
#pragma once

#include "sdk/cli/app.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Serves `locations`, `machine-types`, `vlans`, `subnets`, `messages`, `cluster-services`,
/// `cluster-service-bind` and `cluster-service-unbind`. Holds only the UI and the context.
class Resource {
 public:
  Resource(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context)
      : ui_(ui), context_(context) {}

  /// Runs the command named in `c`; a name it does not serve does nothing. Failures end the
  /// command through the failure helpers.
  void Run(sdk::cli::Context& c);

 private:
  sdk::terminal::UI& ui_;
  sdk::plugin::PluginContext& context_;
};

}  // namespace tq::plugin::commands
