// Portable subnets of the user's infrastructure account: Subnet and SubnetProperties.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// Descriptive properties of a subnet.
struct SubnetProperties {
  std::string cidr;                ///< "cidr"
  std::string network_identifier;  ///< "network_identifier"
  std::string note;                ///< "note"
  std::string subnet_type;         ///< "subnet_type"
  std::string display_label;       ///< "display_label"
  std::string gateway;             ///< "gateway"
  std::string bound_cluster;       ///< "bound_cluster"
};

/// One portable subnet.
struct Subnet {
  std::string id;                         ///< "id"
  std::string type;                       ///< "type"
  std::string vlan_id;                    ///< "vlan_id"
  std::vector<std::string> ip_addresses;  ///< "ip_addresses"
  SubnetProperties properties;            ///< "properties"
};

/// The records' JSON members.
extern const FieldTable kSubnetPropertiesFields;
extern const FieldTable kSubnetFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const SubnetProperties& properties);
Json ToJSON(const Subnet& subnet);
Json ToJSON(const std::vector<Subnet>& subnets);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, SubnetProperties* out);
MaybeError FromJSON(const Json& json, Subnet* out);
MaybeError FromJSON(const Json& json, std::vector<Subnet>* out);

}  // namespace tq::model
