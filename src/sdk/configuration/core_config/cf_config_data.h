#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/configuration/core_config/records.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::configuration::core_config {

/// The only "ConfigVersion" whose file content is used; files are always written with it.
inline constexpr int kCFConfigVersion = 3;
/// The open-source community plug-in repository, listed in a new Cloud Foundry file.
inline constexpr const char* kCFCommunityPluginRepoName = "CF-Community";
/// Its URL.
inline constexpr const char* kCFCommunityPluginRepoURL = "https://plugins.cloudfoundry.org";

/// The Cloud Foundry configuration file (".cf/config.json" in the configuration
/// directory).
struct CFConfigData {
  int ConfigVersion = 0;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;
  std::string DopplerEndpoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  std::string AccessToken;
  std::string RefreshToken;
  std::string UAAOAuthClient;
  std::string UAAOAuthClientSecret;
  std::string SSHOAuthClient;
  core_config::OrganizationFields OrganizationFields;
  core_config::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  std::uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::vector<PluginRepo> PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;
};

/// The record before its file is read: every field empty except the UAA client "cf"
/// (with an empty secret).
CFConfigData NewCFConfigData();

/// The repositories a new Cloud Foundry file starts with.
std::vector<PluginRepo> DefaultCFPluginRepos();

/// The file's members, in the order they are written.
extern const FieldTable kCFConfigDataFields;

/// The file's JSON object, keys in their fixed order, "ConfigVersion" as stored.
Json ToJson(const CFConfigData& data);

/// Decodes the file's JSON object into `out`; keys it lacks keep their values in `out`.
/// On error `out` is unchanged.
MaybeError FromJson(const Json& j, CFConfigData* out);

}  // namespace tq::sdk::configuration::core_config
