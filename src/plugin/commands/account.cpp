/*
 * Checks that a session has an account, and answers whether that account is dedicated. The second
 * answer comes from the stored setting when it can be read as a boolean; otherwise the service is
 * asked and the result is stored for later commands.
 */
#include "plugin/commands/account.h"

#include "plugin/commands/failure.h"
#include "plugin/commands/flags.h"
#include "plugin/resources/config.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

bool AssertConfigured(const sdk::plugin::PluginContext& context, sdk::terminal::UI& ui) {
  std::string guid = context.Account().GUID;
  if (!guid.empty()) return true;
  sdk::trace::Log({"Account ID is missing " + guid});
  FailWithError("The client is not yet configured. Run `cv login`.", ui);
}

bool isDedicated(Factory& f) {
  sdk::plugin::PluginConfig& config = f.context.PluginConfig();
  std::string cached = resources::GetConfigWithDefault(resources::IsDedicatedKey, "", config);
  if (!cached.empty()) {
    // A stored text that doesn't parse is only logged; control then falls through to the service,
    // whose answer overwrites it.
    if (std::optional<bool> answer = ParseBool(cached)) return *answer;
    sdk::trace::Log({"An error occurred while checking if the config is dedicated " +
                     Sprintf("parsing %q: invalid syntax", {cached})});
  }
  resources::OstrelEndpoint endpoint = f.Endpoint();
  auto answer = endpoint.IsDedicated();
  if (!answer) {
    sdk::trace::Log(
        {"An error occurred while checking if the config is dedicated " + answer.error().message});
  }
  // The answer is read only if the call succeeded; a failed call gives false, which is stored the
  // same way.
  bool dedicated = answer && *answer;
  // A cache: an answer that cannot be saved is asked for again by the next command.
  (void)resources::SetConfig(resources::IsDedicatedKey, dedicated ? "true" : "false", config);
  return dedicated;
}

}  // namespace tq::plugin::commands
