// The host's two configuration files as read from disk, decoded and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/configuration/core_config/cf_config_data.h"
#include "sdk/configuration/core_config/cv_config_data.h"
#include "sdk/encoding/json_parse.h"

// Both decoders get the same parsed document, so one input exercises both. The region reaches
// CloudNameOf only as a string member of an object, since get would throw on another type;
// otherwise an empty string is passed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace cc = tq::sdk::configuration::core_config;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tq::Json json;
  if (tq::ParseJSON(text, &json, "config.json")) return 0;
  cc::CVConfigData cv = cc::NewCVConfigData();
  // FromJson returns an error or nothing, so only a configuration that decoded is written back.
  if (!cc::FromJson(json, &cv)) (void)tq::EncodeJSONIndent(cc::ToJson(cv), "  ");
  cc::CFConfigData cf = cc::NewCFConfigData();
  if (!cc::FromJson(json, &cf)) (void)tq::EncodeJSONIndent(cc::ToJson(cf), "  ");
  (void)cc::CloudNameOf(json.is_object() && json.contains("RegionID") &&
                                json["RegionID"].is_string()
                            ? json["RegionID"].get<std::string>()
                            : "");
  return 0;
}
