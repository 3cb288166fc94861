/*
 * Requires a configured account before it resolves the service endpoint or looks at the name of
 * the invoked command.
 */
#include "plugin/commands/event.h"

#include "plugin/commands/helpers.h"
#include "plugin/resources/ostrel_endpoint.h"

namespace tq::plugin::commands {

void Event::Run(sdk::cli::Context& c) {
  AssertConfigured(context_, ui_);
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context_, "", "");
  if (c.command().name != "webhook-create") return;
}

}  // namespace tq::plugin::commands
