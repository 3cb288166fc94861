// Worker machine types of a data centre: MachineType and MachineTypes (with their order).
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One machine type.
struct MachineType {
  std::string name;               ///< "name", e.g. "b1c.4x16"
  std::string memory;             ///< "memory"
  std::string network_speed;      ///< "networkSpeed"
  std::string cores;              ///< "cores": a whole number in text form
  std::string os;                 ///< "os"
  std::string server_type;        ///< "serverType"
  std::string storage;            ///< "storage"
  std::string secondary_storage;  ///< "secondaryStorage"
  bool deprecated = false;        ///< "deprecated"
};

/// The machine types of a data centre, as `GetDataCenterMachineTypes` returns them.
using MachineTypes = std::vector<MachineType>;

/// The records' JSON members.
extern const FieldTable kMachineTypeFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const MachineType& type);
Json ToJSON(const MachineTypes& types);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, MachineType* out);
MaybeError FromJSON(const Json& json, MachineTypes* out);

/// The listing order: names are cut at their first "." (the whole name when there is none);
/// different prefixes order descending byte-wise (u1c before b1c); equal prefixes order
/// ascending by cores as a number, and count as equal when either cores is not a whole
/// number from -128 to 127.
bool MachineTypeLess(const MachineType& a, const MachineType& b);

/// Sorts machine types with `MachineTypeLess`. Safe although that order is not a strict
/// weak order when some cores are not numbers.
void SortMachineTypes(MachineTypes* types);

}  // namespace tq::model
