/*
 * Goes through the Resource handler's first steps in order: the configuration check, whether the
 * account is dedicated, the endpoint, then the two output switches.
 */
#include "plugin/commands/resource.h"

#include "plugin/commands/helpers.h"
#include "plugin/resources/ostrel_endpoint.h"

namespace tq::plugin::commands {

void Resource::Run(sdk::cli::Context& c) {
  AssertConfigured(context_, ui_);
  bool dedicated = isDedicated(context_, ui_);
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context_, "", "");
  bool json = GetFlag("json", c);
  bool silent = GetFlag("s", c);
  (void)dedicated;
  (void)json;
  (void)silent;
}

}  // namespace tq::plugin::commands
