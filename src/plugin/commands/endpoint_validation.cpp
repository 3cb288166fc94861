#include "plugin/commands/endpoint_validation.h"

#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/config.h"
#include "plugin/resources/service_queries.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/rest/url.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/neutralise.h"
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

bool IsHTTPSURL(const std::string& endpoint) {
  sdk::rest::URL url;
  return !sdk::rest::ParseURL(endpoint, &url) && url.scheme == "https";
}

bool ValidateOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                            sdk::terminal::UI& ui, std::string endpoint, bool insecure, bool silent,
                            bool retained) {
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

  if (!insecure && !IsHTTPSURL(endpoint)) {
    FailWithError(
        Sprintf("%s %s", {i18n::T("Insecure endpoint requires the --insecure flag. Endpoint is:"),
                          endpoint}),
        ui);
  }

  // The endpoint is tried before it is stored, so that a failure which says nothing
  // about it leaves the stored one as it was.
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  if (MaybeError err = resources::ImportConfigFromEndpoint(endpoint, config, http)) {
    if (!retained && err->fault != TransportFault::kLibrary) {
      // Write errors are left aside: the command fails anyway, and an endpoint left
      // unmarked is only tried once more by the next command.
      (void)resources::SetConfig(resources::CVEndpointKey, context.APIEndpoint(), config);
      (void)resources::SetConfig(resources::OstrelEndpointKey, resources::OstrelEndpointKey,
                                 config);
    }
    sdk::trace::Log({"New endpoint is:", endpoint});
    FailWithError(Sprintf("%s", {CouldNotAccessEndpoint(*err)}), ui);
  }
  if (MaybeError err =
          resources::SetConfig(resources::CVEndpointKey, context.APIEndpoint(), config))
    FailWithError(*err, ui);
  if (MaybeError err = resources::SetConfig(resources::OstrelEndpointKey, endpoint, config))
    FailWithError(*err, ui);

  if (!silent) ui.Ok();
  return true;
}

std::string CouldNotAccessEndpoint(const Error& err) {
  std::string text = i18n::T("Could not access endpoint");
  // A library's reason names the library already.
  if (err.fault == TransportFault::kLibrary)
    return Sprintf("%s\n%s", {text, sdk::terminal::Neutralise(err.reason)});
  if (err.fault != TransportFault::kCertificate) return text;
  return Sprintf("%s\n%s %s", {text, i18n::T("The server's certificate could not be verified:"),
                               sdk::terminal::Neutralise(err.reason)});
}

}  // namespace tq::plugin::commands
