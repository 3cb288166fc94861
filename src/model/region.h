// Regions that the service offers: Region and Regions.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One region of the service.
struct Region {
  std::string name;    ///< "name"
  std::string alias;   ///< "alias"
  std::string cf_url;  ///< "cfURL"
};

/// The answer of the regions query.
struct Regions {
  std::vector<Region> regions;  ///< "regions"
};

/// The records' JSON members.
extern const FieldTable kRegionFields;
extern const FieldTable kRegionsFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const Region& region);
Json ToJSON(const Regions& regions);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, Region* out);
MaybeError FromJSON(const Json& json, Regions* out);

}  // namespace tq::model
