#include "model/subnet.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kSubnetPropertiesMembers[] = {
    {"cidr", &SubnetProperties::cidr},
    {"network_identifier", &SubnetProperties::network_identifier},
    {"note", &SubnetProperties::note},
    {"subnet_type", &SubnetProperties::subnet_type},
    {"display_label", &SubnetProperties::display_label},
    {"gateway", &SubnetProperties::gateway},
    {"bound_cluster", &SubnetProperties::bound_cluster},
};

const Field kSubnetMembers[] = {
    {"id", &Subnet::id},
    {"type", &Subnet::type},
    {"vlan_id", &Subnet::vlan_id},
    {"ip_addresses", &Subnet::ip_addresses},
    {"properties", &Subnet::properties, kSubnetPropertiesFields},
};

}  // namespace

const FieldTable kSubnetPropertiesFields{"SubnetProperties", kSubnetPropertiesMembers};
const FieldTable kSubnetFields{"Subnet", kSubnetMembers};

Json ToJSON(const SubnetProperties& properties) {
  return EncodeFields(kSubnetPropertiesFields, &properties);
}

Json ToJSON(const Subnet& subnet) {
  return EncodeFields(kSubnetFields, &subnet);
}

MaybeError FromJSON(const Json& json, SubnetProperties* out) {
  *out = SubnetProperties{};
  return DecodeFields(json, kSubnetPropertiesFields, out);
}

MaybeError FromJSON(const Json& json, Subnet* out) {
  *out = Subnet{};
  return DecodeFields(json, kSubnetFields, out);
}

Json ToJSON(const std::vector<Subnet>& subnets) {
  return EncodeList(subnets);
}

MaybeError FromJSON(const Json& json, std::vector<Subnet>* out) {
  return DecodeList(json, "list of Subnet", out);
}

}  // namespace tq::model
