#include "model/vlan.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const VLANProperties& properties) {
  Json j = Json::object();
  j["name"] = properties.name;
  j["note"] = properties.note;
  j["primary_router"] = properties.primary_router;
  j["vlan_number"] = properties.vlan_number;
  j["vlan_type"] = properties.vlan_type;
  j["location"] = properties.location;
  return j;
}

Json ToJSON(const VLAN& vlan) {
  Json j = Json::object();
  j["id"] = vlan.id;
  j["type"] = vlan.type;
  j["properties"] = ToJSON(vlan.properties);
  return j;
}

Json ToJSON(const std::vector<VLAN>& vlans) {
  return EncodeList(vlans);
}

MaybeError FromJSON(const Json& json, VLANProperties* out) {
  *out = VLANProperties{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "VLANProperties", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "name") {
      err = DecodeString(value, "VLANProperties.name", &out->name);
    } else if (key == "note") {
      err = DecodeString(value, "VLANProperties.note", &out->note);
    } else if (key == "primary_router") {
      err = DecodeString(value, "VLANProperties.primary_router", &out->primary_router);
    } else if (key == "vlan_number") {
      err = DecodeString(value, "VLANProperties.vlan_number", &out->vlan_number);
    } else if (key == "vlan_type") {
      err = DecodeString(value, "VLANProperties.vlan_type", &out->vlan_type);
    } else if (key == "location") {
      err = DecodeString(value, "VLANProperties.location", &out->location);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, VLAN* out) {
  *out = VLAN{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "VLAN", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "VLAN.id", &out->id);
    } else if (key == "type") {
      err = DecodeString(value, "VLAN.type", &out->type);
    } else if (key == "properties") {
      err = FromJSON(value, &out->properties);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<VLAN>* out) {
  return DecodeList(json, "", "list of VLAN", out);
}

}  // namespace tq::model
