#include "plugin/commands/endpoint_validation.h"

#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/config.h"
#include "plugin/resources/service_queries.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

bool IsNewLogin(const sdk::plugin::PluginContext& context) {
  return resources::GetConfigWithDefault(resources::CVEndpointKey, "", context.PluginConfig()) !=
         context.APIEndpoint();
}

bool IsInit(const sdk::plugin::PluginContext& context) {
  std::string value =
      resources::GetConfigWithDefault(resources::ManualInitKey, "false", context.PluginConfig());
  return ParseBool(value).value_or(false);
}

bool isProd(const sdk::plugin::PluginContext& context) {
  return context.APIEndpoint().find(resources::StageDomain) == std::string::npos;
}

bool isProdManualInit(const sdk::plugin::PluginContext& context) {
  return isProd(context) && IsInit(context);
}

bool ValidateOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui,
                            std::string endpoint, bool insecure, bool silent) {
  if (!endpoint.empty()) {
    if (endpoint.size() < 4 || endpoint.compare(0, 4, "http") != 0)
      endpoint = Sprintf("https://%s", {endpoint});
    if (!silent)
      ui.Say("Using user provided API endpoint: %s", {sdk::terminal::EntityNameColor(endpoint)});
  } else {
    endpoint = context.APIEndpoint().find(resources::StageAPIHostName) != std::string::npos
                   ? resources::StageOstrelEndpoint
                   : resources::ProdOstrelEndpoint;
    if (!silent)
      ui.Say("Using default API endpoint: %s", {sdk::terminal::EntityNameColor(endpoint)});
  }

  // It is stored as JSON and sent in URLs, neither of which can carry it otherwise.
  if (!IsValidUTF8(endpoint)) {
    FailWithError(Sprintf("%s %q", {i18n::T("The endpoint is not valid UTF-8:"), endpoint}), ui);
  }

  if (endpoint.find("https") == std::string::npos && !insecure) {
    FailWithError(
        Sprintf("%s %s", {i18n::T("Insecure endpoint requires the --insecure flag. Endpoint is:"),
                          endpoint}),
        ui);
  }

  sdk::plugin::PluginConfig& config = context.PluginConfig();
  (void)resources::SetConfig(resources::CVEndpointKey, context.APIEndpoint(), config);
  (void)resources::SetConfig(resources::OstrelEndpointKey, endpoint, config);

  if (resources::ImportConfigFromOstrelAPI(config)) {
    (void)resources::SetConfig(resources::OstrelEndpointKey, resources::OstrelEndpointKey, config);
    sdk::trace::Log({"New endpoint is:", endpoint});
    FailWithError(Sprintf("%s", {i18n::T("Could not access endpoint")}), ui);
  }

  if (!silent) ui.Ok();
  return true;
}

}  // namespace tq::plugin::commands
