#include "model/region.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const Region& region) {
  Json j = Json::object();
  j["name"] = region.name;
  j["alias"] = region.alias;
  j["cfURL"] = region.cf_url;
  return j;
}

Json ToJSON(const Regions& regions) {
  Json j = Json::object();
  j["regions"] = EncodeList(regions.regions);
  return j;
}

MaybeError FromJSON(const Json& json, Region* out) {
  *out = Region{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Region", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "name") {
      err = DecodeString(value, "Region.name", &out->name);
    } else if (key == "alias") {
      err = DecodeString(value, "Region.alias", &out->alias);
    } else if (key == "cfURL") {
      err = DecodeString(value, "Region.cfURL", &out->cf_url);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, Regions* out) {
  *out = Regions{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Regions", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    if (key != "regions") continue;
    if (MaybeError err = DecodeList(value, "Regions.regions", "list of Region", &out->regions)) {
      return err;
    }
  }
  return std::nullopt;
}

}  // namespace tq::model
