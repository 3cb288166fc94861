#include "sdk/configuration/core_config/cf_config_data.h"

#include "sdk/configuration/json_fields.h"

namespace tq::sdk::configuration::core_config {

CFConfigData NewCFConfigData() {
  CFConfigData d;
  d.UAAOAuthClient = "cf";
  d.UAAOAuthClientSecret = "";
  return d;
}

std::vector<PluginRepo> DefaultCFPluginRepos() {
  return {PluginRepo{kCFCommunityPluginRepoName, kCFCommunityPluginRepoURL}};
}

Json ToJson(const CFConfigData& d) {
  Json j = Json::object();
  j["ConfigVersion"] = d.ConfigVersion;
  j["Target"] = d.Target;
  j["APIVersion"] = d.APIVersion;
  j["AuthorizationEndpoint"] = d.AuthorizationEndpoint;
  j["LoggregatorEndpoint"] = d.LoggregatorEndpoint;
  j["DopplerEndpoint"] = d.DopplerEndpoint;
  j["UaaEndpoint"] = d.UaaEndpoint;
  j["RoutingAPIEndpoint"] = d.RoutingAPIEndpoint;
  j["AccessToken"] = d.AccessToken;
  j["RefreshToken"] = d.RefreshToken;
  j["UAAOAuthClient"] = d.UAAOAuthClient;
  j["UAAOAuthClientSecret"] = d.UAAOAuthClientSecret;
  j["SSHOAuthClient"] = d.SSHOAuthClient;
  j["OrganizationFields"] = ToJson(d.OrganizationFields);
  j["SpaceFields"] = ToJson(d.SpaceFields);
  j["SSLDisabled"] = d.SSLDisabled;
  j["AsyncTimeout"] = d.AsyncTimeout;
  j["Trace"] = d.Trace;
  j["ColorEnabled"] = d.ColorEnabled;
  j["Locale"] = d.Locale;
  j["PluginRepos"] = ToJson(d.PluginRepos);
  j["MinCLIVersion"] = d.MinCLIVersion;
  j["MinRecommendedCLIVersion"] = d.MinRecommendedCLIVersion;
  return j;
}

MaybeError FromJson(const Json& j, CFConfigData* out) {
  if (auto err = ExpectObject(j, "the configuration")) return err;
  CFConfigData d = *out;
  for (auto err : {ReadField(j, "ConfigVersion", &d.ConfigVersion),
                   ReadField(j, "Target", &d.Target),
                   ReadField(j, "APIVersion", &d.APIVersion),
                   ReadField(j, "AuthorizationEndpoint", &d.AuthorizationEndpoint),
                   ReadField(j, "LoggregatorEndpoint", &d.LoggregatorEndpoint),
                   ReadField(j, "DopplerEndpoint", &d.DopplerEndpoint),
                   ReadField(j, "UaaEndpoint", &d.UaaEndpoint),
                   ReadField(j, "RoutingAPIEndpoint", &d.RoutingAPIEndpoint),
                   ReadField(j, "AccessToken", &d.AccessToken),
                   ReadField(j, "RefreshToken", &d.RefreshToken),
                   ReadField(j, "UAAOAuthClient", &d.UAAOAuthClient),
                   ReadField(j, "UAAOAuthClientSecret", &d.UAAOAuthClientSecret),
                   ReadField(j, "SSHOAuthClient", &d.SSHOAuthClient),
                   ReadRecordField(j, "OrganizationFields", &d.OrganizationFields),
                   ReadRecordField(j, "SpaceFields", &d.SpaceFields),
                   ReadField(j, "SSLDisabled", &d.SSLDisabled),
                   ReadField(j, "AsyncTimeout", &d.AsyncTimeout),
                   ReadField(j, "Trace", &d.Trace),
                   ReadField(j, "ColorEnabled", &d.ColorEnabled),
                   ReadField(j, "Locale", &d.Locale),
                   ReadRecordField(j, "PluginRepos", &d.PluginRepos),
                   ReadField(j, "MinCLIVersion", &d.MinCLIVersion),
                   ReadField(j, "MinRecommendedCLIVersion", &d.MinRecommendedCLIVersion)}) {
    if (err) return err;
  }
  *out = std::move(d);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration::core_config
