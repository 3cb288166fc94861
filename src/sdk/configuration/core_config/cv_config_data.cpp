/*
 * Converts the host configuration record to and from JSON and derives a cloud name from a region
 * identifier. One field table drives both directions, so a member missing from it is neither
 * written nor read. Decoding fills a copy and hands it over only once every step has succeeded.
 */
#include "sdk/configuration/core_config/cv_config_data.h"

#include "sdk/configuration/json_fields.h"
#include "sdk/encoding/field_table_json.h"

namespace tq::sdk::configuration::core_config {

namespace {

// The keys are literals separate from the C++ member names, so renaming a member leaves the file
// format alone, while changing a literal stops existing files from matching.
constexpr Field kCVConfigDataMembers[] = {
    {"ConsoleEndpoint", At<&CVConfigData::ConsoleEndpoint>},
    {"Region", At<&CVConfigData::Region>},
    {"RegionID", At<&CVConfigData::RegionID>},
    {"RegionType", At<&CVConfigData::RegionType>},
    {"IAMID", At<&CVConfigData::IAMID>},
    {"IAMToken", At<&CVConfigData::IAMToken>},
    {"IAMRefreshToken", At<&CVConfigData::IAMRefreshToken>},
    {"Account", At<&CVConfigData::Account>, kAccountFields},
    {"ResourceGroup", At<&CVConfigData::ResourceGroup>, kResourceGroupFields},
    {"PluginRepos", At<&CVConfigData::PluginRepos>, kPluginRepoFields, Empty::kArray},
    {"Locale", At<&CVConfigData::Locale>},
    {"Trace", At<&CVConfigData::Trace>},
    {"ColorEnabled", At<&CVConfigData::ColorEnabled>},
    {"HTTPTimeout", At<&CVConfigData::HTTPTimeout>},
    {"CLIInfoEndpoint", At<&CVConfigData::CLIInfoEndpoint>},
    {"CheckCLIVersionDisabled", At<&CVConfigData::CheckCLIVersionDisabled>},
    {"UsageStatsDisabled", At<&CVConfigData::UsageStatsDisabled>},
};

}  // namespace

constexpr FieldTable kCVConfigDataFields{"CVConfigData", kCVConfigDataMembers};

CVConfigData NewCVConfigData() {
  return CVConfigData{};
}

std::vector<PluginRepo> DefaultCVPluginRepos() {
  return {PluginRepo{kCorvelPluginRepoName, kCorvelPluginRepoURL}};
}

Json ToJson(const CVConfigData& d) {
  return EncodeFields(kCVConfigDataFields, &d);
}

MaybeError FromJson(const Json& j, CVConfigData* out) {
  if (auto err = ExpectObject(j, "the configuration")) return err;
  // Starting from the caller's record keeps the values of absent keys, and a failure part-way
  // discards only this copy.
  CVConfigData d = *out;
  if (auto err = ReadFields(j, kCVConfigDataFields, &d)) return err;
  *out = std::move(d);
  return std::nullopt;
}

std::string CloudNameOf(const std::string& region_id) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = region_id.find(':', start);
    // At the last part colon is npos, so the count is huge and substr stops at the end of the
    // text.
    parts.push_back(region_id.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 3) return "";
  if (parts[0] != "nuvari") return parts[0];
  if (parts[1] == "yp") return "corvel";
  // Searching backwards from position 0 makes this a prefix test: "nuvari:ys1:x" gives "staging",
  // "nuvari:ays:x" gives "".
  if (parts[1].rfind("ys", 0) == 0) return "staging";
  return "";
}

}  // namespace tq::sdk::configuration::core_config
