// The Event command handler: cluster webhooks.
#pragma once

#include "sdk/cli/app.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Serves `webhook-create`. Holds only the UI and the context.
class Event {
 public:
  Event(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context) : ui_(ui), context_(context) {}

  /// Runs the command named in `c`; a name it does not serve does nothing. Failures end the
  /// command through the failure helpers.
  void Run(sdk::cli::Context& c);

 private:
  sdk::terminal::UI& ui_;
  sdk::plugin::PluginContext& context_;
};

}  // namespace tq::plugin::commands
