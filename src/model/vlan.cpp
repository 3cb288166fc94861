#include "model/vlan.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kVLANPropertiesMembers[] = {
    {"name", &VLANProperties::name},
    {"note", &VLANProperties::note},
    {"primary_router", &VLANProperties::primary_router},
    {"vlan_number", &VLANProperties::vlan_number},
    {"vlan_type", &VLANProperties::vlan_type},
    {"location", &VLANProperties::location},
};

const Field kVLANMembers[] = {
    {"id", &VLAN::id},
    {"type", &VLAN::type},
    {"properties", &VLAN::properties, kVLANPropertiesFields},
};

}  // namespace

const FieldTable kVLANPropertiesFields{"VLANProperties", kVLANPropertiesMembers};
const FieldTable kVLANFields{"VLAN", kVLANMembers};

Json ToJSON(const VLANProperties& properties) {
  return EncodeFields(kVLANPropertiesFields, &properties);
}

Json ToJSON(const VLAN& vlan) {
  return EncodeFields(kVLANFields, &vlan);
}

MaybeError FromJSON(const Json& json, VLANProperties* out) {
  *out = VLANProperties{};
  return DecodeFields(json, kVLANPropertiesFields, out);
}

MaybeError FromJSON(const Json& json, VLAN* out) {
  *out = VLAN{};
  return DecodeFields(json, kVLANFields, out);
}

Json ToJSON(const std::vector<VLAN>& vlans) {
  return EncodeList(vlans);
}

MaybeError FromJSON(const Json& json, std::vector<VLAN>* out) {
  return DecodeList(json, "list of VLAN", out);
}

}  // namespace tq::model
