/*
 * Converts portable subnets and their descriptive properties to and from JSON. Each record has one
 * field table that serves both directions, and the subnet's table refers to the properties' table
 * for its nested member. List overloads work through the single-subnet ones.
 */
#include "model/subnet.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kSubnetPropertiesMembers[] = {
    {"cidr", At<&SubnetProperties::cidr>},
    {"network_identifier", At<&SubnetProperties::network_identifier>},
    {"note", At<&SubnetProperties::note>},
    {"subnet_type", At<&SubnetProperties::subnet_type>},
    {"display_label", At<&SubnetProperties::display_label>},
    {"gateway", At<&SubnetProperties::gateway>},
    {"bound_cluster", At<&SubnetProperties::bound_cluster>},
};

// The header's extern declaration lets the last row name a table that is defined further down.
constexpr Field kSubnetMembers[] = {
    {"id", At<&Subnet::id>},
    {"type", At<&Subnet::type>},
    {"vlan_id", At<&Subnet::vlan_id>},
    {"ip_addresses", At<&Subnet::ip_addresses>},
    {"properties", At<&Subnet::properties>, kSubnetPropertiesFields},
};

}  // namespace

constexpr FieldTable kSubnetPropertiesFields{"SubnetProperties", kSubnetPropertiesMembers};
constexpr FieldTable kSubnetFields{"Subnet", kSubnetMembers};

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

// After the reset, a null "properties" leaves all its texts empty and is no error.
MaybeError FromJSON(const Json& json, Subnet* out) {
  *out = Subnet{};
  return DecodeFields(json, kSubnetFields, out);
}

Json ToJSON(const std::vector<Subnet>& subnets) {
  return EncodeList(subnets);
}

// A null element still adds a subnet: [null] gives one record with empty members, while null in
// place of the list gives none.
MaybeError FromJSON(const Json& json, std::vector<Subnet>* out) {
  return DecodeList(json, "list of Subnet", out);
}

}  // namespace tq::model
