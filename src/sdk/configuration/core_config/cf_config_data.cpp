/*
 * Maps the Cloud Foundry record to and from JSON through one table that pairs each key with a
 * struct member. ToJson and FromJson both go through that table, so a member missing from it is
 * neither saved nor loaded. A fresh record and the default repository list are also built here,
 * for the repository class that owns the file.
 */
#include "sdk/configuration/core_config/cf_config_data.h"

#include "sdk/configuration/json_fields.h"
#include "sdk/encoding/field_table_json.h"

namespace tq::sdk::configuration::core_config {

namespace {

// Rows for nested records also name the field table of the inner type. The key strings are the
// file format: renaming one makes existing files lose that value on load.
constexpr Field kCFConfigDataMembers[] = {
    {"ConfigVersion", At<&CFConfigData::ConfigVersion>},
    {"Target", At<&CFConfigData::Target>},
    {"APIVersion", At<&CFConfigData::APIVersion>},
    {"AuthorizationEndpoint", At<&CFConfigData::AuthorizationEndpoint>},
    {"LoggregatorEndpoint", At<&CFConfigData::LoggregatorEndpoint>},
    {"DopplerEndpoint", At<&CFConfigData::DopplerEndpoint>},
    {"UaaEndpoint", At<&CFConfigData::UaaEndpoint>},
    {"RoutingAPIEndpoint", At<&CFConfigData::RoutingAPIEndpoint>},
    {"AccessToken", At<&CFConfigData::AccessToken>},
    {"RefreshToken", At<&CFConfigData::RefreshToken>},
    {"UAAOAuthClient", At<&CFConfigData::UAAOAuthClient>},
    {"UAAOAuthClientSecret", At<&CFConfigData::UAAOAuthClientSecret>},
    {"SSHOAuthClient", At<&CFConfigData::SSHOAuthClient>},
    {"OrganizationFields", At<&CFConfigData::OrganizationFields>, kOrganizationFieldsFields},
    {"SpaceFields", At<&CFConfigData::SpaceFields>, kSpaceFieldsFields},
    {"SSLDisabled", At<&CFConfigData::SSLDisabled>},
    {"AsyncTimeout", At<&CFConfigData::AsyncTimeout>},
    {"Trace", At<&CFConfigData::Trace>},
    {"ColorEnabled", At<&CFConfigData::ColorEnabled>},
    {"Locale", At<&CFConfigData::Locale>},
    {"PluginRepos", At<&CFConfigData::PluginRepos>, kPluginRepoFields, Empty::kArray},
    {"MinCLIVersion", At<&CFConfigData::MinCLIVersion>},
    {"MinRecommendedCLIVersion", At<&CFConfigData::MinRecommendedCLIVersion>},
};

}  // namespace

// The header's extern declaration gives this constant external linkage; without it, constexpr
// would keep it private to this source file.
constexpr FieldTable kCFConfigDataFields{"CFConfigData", kCFConfigDataMembers};

// ConfigVersion stays 0 here, so a file that lacks the key does not pass for version 3.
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
  // Fields are read into a copy, so an error halfway through leaves `*out` whole. Starting from
  // `*out` is also what lets absent keys keep their values.
  CFConfigData d = *out;
  if (auto err = ReadFields(j, kCFConfigDataFields, &d)) return err;
  *out = std::move(d);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration::core_config
