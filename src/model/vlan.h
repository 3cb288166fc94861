// VLANs of the user's infrastructure account: VLAN and VLANProperties.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// Descriptive properties of a VLAN.
struct VLANProperties {
  std::string name;            ///< "name"
  std::string note;            ///< "note"
  std::string primary_router;  ///< "primary_router"
  std::string vlan_number;     ///< "vlan_number"
  std::string vlan_type;       ///< "vlan_type"
  std::string location;        ///< "location"
};

/// One VLAN of a data centre.
struct VLAN {
  std::string id;             ///< "id"
  std::string type;           ///< "type"
  VLANProperties properties;  ///< "properties"
};

/// The records' JSON members.
extern const FieldTable kVLANPropertiesFields;
extern const FieldTable kVLANFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const VLANProperties& properties);
Json ToJSON(const VLAN& vlan);
Json ToJSON(const std::vector<VLAN>& vlans);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, VLANProperties* out);
MaybeError FromJSON(const Json& json, VLAN* out);
MaybeError FromJSON(const Json& json, std::vector<VLAN>* out);

}  // namespace tq::model
