#pragma once

#include <string>
#include <vector>

#include "sdk/configuration/core_config/records.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::configuration::core_config {

/// The host platform's plug-in repository, listed in a new host configuration file.
inline constexpr const char* kCorvelPluginRepoName = "Corvel";
/// Its URL.
inline constexpr const char* kCorvelPluginRepoURL = "https://plugins.cloud.nuvari.com";
/// The host CLI's information endpoint used when the file names none.
inline constexpr const char* kDefaultCLIInfoEndpoint = "https://clis.cloud.nuvari.com/info";

/// The host configuration file ("config.json" in the configuration directory).
struct CVConfigData {
  std::string ConsoleEndpoint;
  std::string Region;
  std::string RegionID;
  std::string RegionType;
  std::string IAMID;
  std::string IAMToken;
  std::string IAMRefreshToken;
  core_config::Account Account;
  core_config::ResourceGroup ResourceGroup;
  std::vector<PluginRepo> PluginRepos;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  int HTTPTimeout = 0;
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
};

/// The record before its file is read: every field empty.
CVConfigData NewCVConfigData();

/// The repositories a new host configuration file starts with.
std::vector<PluginRepo> DefaultCVPluginRepos();

/// The file's members, in the order they are written.
extern const FieldTable kCVConfigDataFields;

/// The file's JSON object, keys in their fixed order.
Json ToJson(const CVConfigData& data);

/// Decodes the file's JSON object into `out`; keys it lacks keep their values in `out`.
/// On error `out` is unchanged.
MaybeError FromJson(const Json& j, CVConfigData* out);

/// The cloud name of a region identifier: its first part, except that "nuvari:yp:..." is
/// "corvel", "nuvari:ys...:..." is "staging" and any other "nuvari" identifier, or one
/// that does not have three parts, gives the empty text.
std::string CloudNameOf(const std::string& region_id);

}  // namespace tq::sdk::configuration::core_config
