/*
 * Converts VLANs, their subnets and user-provided subnets to and from JSON through key tables. The
 * tables also carry the nesting: decoding a VLAN decodes each "subnets" element straight from
 * kSubnetConfigFieldFields, without going through the FromJSON overload for a single subnet.
 */
#include "model/cluster_subnet.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

// An element of "ips" must be a string or null; null becomes an empty string, so the positions of
// the others are kept.
constexpr Field kSubnetConfigFieldMembers[] = {
    {"id", At<&SubnetConfigField::id>},
    {"ips", At<&SubnetConfigField::ips>},
    {"is_public", At<&SubnetConfigField::is_public>},
    {"is_byoip", At<&SubnetConfigField::is_byoip>},
    {"cidr", At<&SubnetConfigField::cidr>},
};

// A null "subnets" and a missing one both decode to an empty list.
constexpr Field kVlanConfigFieldMembers[] = {
    {"id", At<&VlanConfigField::id>},
    {"subnets", At<&VlanConfigField::subnets>, kSubnetConfigFieldFields},
};

constexpr Field kUserSubnetMembers[] = {
    {"cidr", At<&UserSubnet::cidr>},
    {"vlan_id", At<&UserSubnet::vlan_id>},
};

}  // namespace

constexpr FieldTable kSubnetConfigFieldFields{"SubnetConfigField", kSubnetConfigFieldMembers};
constexpr FieldTable kVlanConfigFieldFields{"VlanConfigField", kVlanConfigFieldMembers};
constexpr FieldTable kUserSubnetFields{"UserSubnet", kUserSubnetMembers};

Json ToJSON(const SubnetConfigField& subnet) {
  return EncodeFields(kSubnetConfigFieldFields, &subnet);
}

Json ToJSON(const VlanConfigField& vlan) {
  return EncodeFields(kVlanConfigFieldFields, &vlan);
}

Json ToJSON(const UserSubnet& subnet) {
  return EncodeFields(kUserSubnetFields, &subnet);
}

Json ToJSON(const std::vector<VlanConfigField>& vlans) {
  return EncodeList(vlans);
}

// The reset matters when a caller reuses a record: without it, JSON that lacks "cidr" would leave
// the previous subnet's value in place.
MaybeError FromJSON(const Json& json, SubnetConfigField* out) {
  *out = SubnetConfigField{};
  return DecodeFields(json, kSubnetConfigFieldFields, out);
}

MaybeError FromJSON(const Json& json, VlanConfigField* out) {
  *out = VlanConfigField{};
  return DecodeFields(json, kVlanConfigFieldFields, out);
}

MaybeError FromJSON(const Json& json, UserSubnet* out) {
  *out = UserSubnet{};
  return DecodeFields(json, kUserSubnetFields, out);
}

MaybeError FromJSON(const Json& json, std::vector<VlanConfigField>* out) {
  return DecodeList(json, "list of VlanConfigField", out);
}

}  // namespace tq::model
