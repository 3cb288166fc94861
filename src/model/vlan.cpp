/*
 * Converts VLAN records and their nested properties to and from JSON. Each struct has a member
 * table used in both directions, and the VLAN table refers to the properties table, so one call
 * handles the whole record.
 */
#include "model/vlan.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kVLANPropertiesMembers[] = {
    {"name", At<&VLANProperties::name>},
    {"note", At<&VLANProperties::note>},
    {"primary_router", At<&VLANProperties::primary_router>},
    {"vlan_number", At<&VLANProperties::vlan_number>},
    {"vlan_type", At<&VLANProperties::vlan_type>},
    {"location", At<&VLANProperties::location>},
};

// The third argument names the table for the nested struct; the header declares that table, which
// lets this array refer to it before its definition below.
constexpr Field kVLANMembers[] = {
    {"id", At<&VLAN::id>},
    {"type", At<&VLAN::type>},
    {"properties", At<&VLAN::properties>, kVLANPropertiesFields},
};

}  // namespace

constexpr FieldTable kVLANPropertiesFields{"VLANProperties", kVLANPropertiesMembers};
constexpr FieldTable kVLANFields{"VLAN", kVLANMembers};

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

// Resetting the VLAN also clears its nested properties.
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
