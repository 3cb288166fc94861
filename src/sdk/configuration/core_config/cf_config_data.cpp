#include "sdk/configuration/core_config/cf_config_data.h"

#include "sdk/configuration/json_fields.h"
#include "sdk/encoding/field_table_json.h"

namespace tq::sdk::configuration::core_config {

namespace {

const Field kCFConfigDataMembers[] = {
    {"ConfigVersion", &CFConfigData::ConfigVersion},
    {"Target", &CFConfigData::Target},
    {"APIVersion", &CFConfigData::APIVersion},
    {"AuthorizationEndpoint", &CFConfigData::AuthorizationEndpoint},
    {"LoggregatorEndpoint", &CFConfigData::LoggregatorEndpoint},
    {"DopplerEndpoint", &CFConfigData::DopplerEndpoint},
    {"UaaEndpoint", &CFConfigData::UaaEndpoint},
    {"RoutingAPIEndpoint", &CFConfigData::RoutingAPIEndpoint},
    {"AccessToken", &CFConfigData::AccessToken},
    {"RefreshToken", &CFConfigData::RefreshToken},
    {"UAAOAuthClient", &CFConfigData::UAAOAuthClient},
    {"UAAOAuthClientSecret", &CFConfigData::UAAOAuthClientSecret},
    {"SSHOAuthClient", &CFConfigData::SSHOAuthClient},
    {"OrganizationFields", &CFConfigData::OrganizationFields, kOrganizationFieldsFields},
    {"SpaceFields", &CFConfigData::SpaceFields, kSpaceFieldsFields},
    {"SSLDisabled", &CFConfigData::SSLDisabled},
    {"AsyncTimeout", &CFConfigData::AsyncTimeout},
    {"Trace", &CFConfigData::Trace},
    {"ColorEnabled", &CFConfigData::ColorEnabled},
    {"Locale", &CFConfigData::Locale},
    {"PluginRepos", &CFConfigData::PluginRepos, kPluginRepoFields, Empty::kArray},
    {"MinCLIVersion", &CFConfigData::MinCLIVersion},
    {"MinRecommendedCLIVersion", &CFConfigData::MinRecommendedCLIVersion},
};

}  // namespace

const FieldTable kCFConfigDataFields{"CFConfigData", kCFConfigDataMembers};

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
  return EncodeFields(kCFConfigDataFields, &d);
}

MaybeError FromJson(const Json& j, CFConfigData* out) {
  if (auto err = ExpectObject(j, "the configuration")) return err;
  CFConfigData d = *out;
  if (auto err = ReadFields(j, kCFConfigDataFields, &d)) return err;
  *out = std::move(d);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration::core_config
