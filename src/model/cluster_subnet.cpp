#include "model/cluster_subnet.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kSubnetConfigFieldMembers[] = {
    {"id", &SubnetConfigField::id},
    {"ips", &SubnetConfigField::ips},
    {"is_public", &SubnetConfigField::is_public},
    {"is_byoip", &SubnetConfigField::is_byoip},
    {"cidr", &SubnetConfigField::cidr},
};

const Field kVlanConfigFieldMembers[] = {
    {"id", &VlanConfigField::id},
    {"subnets", &VlanConfigField::subnets, kSubnetConfigFieldFields},
};

const Field kUserSubnetMembers[] = {
    {"cidr", &UserSubnet::cidr},
    {"vlan_id", &UserSubnet::vlan_id},
};

}  // namespace

const FieldTable kSubnetConfigFieldFields{"SubnetConfigField", kSubnetConfigFieldMembers};
const FieldTable kVlanConfigFieldFields{"VlanConfigField", kVlanConfigFieldMembers};
const FieldTable kUserSubnetFields{"UserSubnet", kUserSubnetMembers};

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
