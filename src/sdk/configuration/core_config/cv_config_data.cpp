#include "sdk/configuration/core_config/cv_config_data.h"

#include "sdk/configuration/json_fields.h"

namespace tq::sdk::configuration::core_config {

CVConfigData NewCVConfigData() {
  return CVConfigData{};
}

std::vector<PluginRepo> DefaultCVPluginRepos() {
  return {PluginRepo{kCorvelPluginRepoName, kCorvelPluginRepoURL}};
}

Json ToJson(const CVConfigData& d) {
  Json j = Json::object();
  j["ConsoleEndpoint"] = d.ConsoleEndpoint;
  j["Region"] = d.Region;
  j["RegionID"] = d.RegionID;
  j["RegionType"] = d.RegionType;
  j["IAMID"] = d.IAMID;
  j["IAMToken"] = d.IAMToken;
  j["IAMRefreshToken"] = d.IAMRefreshToken;
  j["Account"] = ToJson(d.Account);
  j["ResourceGroup"] = ToJson(d.ResourceGroup);
  j["PluginRepos"] = ToJson(d.PluginRepos);
  j["Locale"] = d.Locale;
  j["Trace"] = d.Trace;
  j["ColorEnabled"] = d.ColorEnabled;
  j["HTTPTimeout"] = d.HTTPTimeout;
  j["CLIInfoEndpoint"] = d.CLIInfoEndpoint;
  j["CheckCLIVersionDisabled"] = d.CheckCLIVersionDisabled;
  j["UsageStatsDisabled"] = d.UsageStatsDisabled;
  return j;
}

MaybeError FromJson(const Json& j, CVConfigData* out) {
  if (auto err = ExpectObject(j, "the configuration")) return err;
  CVConfigData d = *out;
  for (auto err :
       {ReadField(j, "ConsoleEndpoint", &d.ConsoleEndpoint), ReadField(j, "Region", &d.Region),
        ReadField(j, "RegionID", &d.RegionID), ReadField(j, "RegionType", &d.RegionType),
        ReadField(j, "IAMID", &d.IAMID), ReadField(j, "IAMToken", &d.IAMToken),
        ReadField(j, "IAMRefreshToken", &d.IAMRefreshToken),
        ReadRecordField(j, "Account", &d.Account),
        ReadRecordField(j, "ResourceGroup", &d.ResourceGroup),
        ReadRecordField(j, "PluginRepos", &d.PluginRepos), ReadField(j, "Locale", &d.Locale),
        ReadField(j, "Trace", &d.Trace), ReadField(j, "ColorEnabled", &d.ColorEnabled),
        ReadField(j, "HTTPTimeout", &d.HTTPTimeout),
        ReadField(j, "CLIInfoEndpoint", &d.CLIInfoEndpoint),
        ReadField(j, "CheckCLIVersionDisabled", &d.CheckCLIVersionDisabled),
        ReadField(j, "UsageStatsDisabled", &d.UsageStatsDisabled)}) {
    if (err) return err;
  }
  *out = std::move(d);
  return std::nullopt;
}

std::string CloudNameOf(const std::string& region_id) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = region_id.find(':', start);
    parts.push_back(region_id.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 3) return "";
  if (parts[0] != "nuvari") return parts[0];
  if (parts[1] == "yp") return "corvel";
  if (parts[1].rfind("ys", 0) == 0) return "staging";
  return "";
}

}  // namespace tq::sdk::configuration::core_config
