// Subnet and VLAN bindings of a cluster: SubnetConfigField, VlanConfigField, UserSubnet.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One subnet of a cluster's VLAN.
struct SubnetConfigField {
  std::string id;                ///< "id"
  std::vector<std::string> ips;  ///< "ips"
  bool is_public = false;        ///< "is_public"
  bool is_byoip = false;         ///< "is_byoip": a user-provided subnet
  std::string cidr;              ///< "cidr"
};

/// A VLAN of a cluster with its subnets.
struct VlanConfigField {
  std::string id;                          ///< "id"
  std::vector<SubnetConfigField> subnets;  ///< "subnets"
};

/// A user-provided subnet to bind to a cluster.
struct UserSubnet {
  std::string cidr;     ///< "cidr", e.g. 12.34.56.78/90
  std::string vlan_id;  ///< "vlan_id": the private VLAN where the CIDR exists
};

/// The records' JSON members.
extern const FieldTable kSubnetConfigFieldFields;
extern const FieldTable kVlanConfigFieldFields;
extern const FieldTable kUserSubnetFields;

/// The record as JSON, members in record order.
Json ToJSON(const SubnetConfigField& subnet);
Json ToJSON(const VlanConfigField& vlan);
Json ToJSON(const UserSubnet& subnet);
Json ToJSON(const std::vector<VlanConfigField>& vlans);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, SubnetConfigField* out);
MaybeError FromJSON(const Json& json, VlanConfigField* out);
MaybeError FromJSON(const Json& json, UserSubnet* out);
MaybeError FromJSON(const Json& json, std::vector<VlanConfigField>* out);

}  // namespace tq::model
