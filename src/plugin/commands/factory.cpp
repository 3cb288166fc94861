/*
 * Builds service endpoints from the factory's context and replaces their transport with the
 * factory's own, null included.
 */
#include "plugin/commands/factory.h"

namespace tq::plugin::commands {

resources::OstrelEndpoint Factory::Endpoint(const std::string& user, const std::string& key) {
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context, user, key);
  endpoint.transport = http;
  return endpoint;
}

}  // namespace tq::plugin::commands
