#include "plugin/commands/factory.h"

namespace tq::plugin::commands {

resources::OstrelEndpoint Factory::Endpoint(const std::string& user, const std::string& key) {
  return resources::GetOstrelEndpoint(context, *http, user, key);
}

}  // namespace tq::plugin::commands
