/*
 * Prepares an Alb run: the login check comes first, then the endpoint is built and the output
 * flags are read.
 */
#include "plugin/commands/alb.h"

#include "plugin/commands/helpers.h"
#include "plugin/resources/ostrel_endpoint.h"

namespace tq::plugin::commands {

void Alb::Run(sdk::cli::Context& c) {
  AssertConfigured(context_, ui_);
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context_, "", "");
  bool json = GetFlag("json", c);
  bool silent = GetFlag("s", c);
  (void)json;
  (void)silent;
}

}  // namespace tq::plugin::commands
