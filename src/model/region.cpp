/*
 * Converts regions and the regions answer to and from JSON, the answer's table using the single
 * region's table for its elements.
 */
#include "model/region.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kRegionMembers[] = {
    {"name", At<&Region::name>},
    {"alias", At<&Region::alias>},
    {"cfURL", At<&Region::cf_url>},
};

// The list sits under a key, so the answer is an object such as {"regions": [...]}; a bare array
// is a decoding error.
constexpr Field kRegionsMembers[] = {
    {"regions", At<&Regions::regions>, kRegionFields},
};

}  // namespace

constexpr FieldTable kRegionFields{"Region", kRegionMembers};
constexpr FieldTable kRegionsFields{"Regions", kRegionsMembers};

Json ToJSON(const Region& region) {
  return EncodeFields(kRegionFields, &region);
}

Json ToJSON(const Regions& regions) {
  return EncodeFields(kRegionsFields, &regions);
}

MaybeError FromJSON(const Json& json, Region* out) {
  *out = Region{};
  return DecodeFields(json, kRegionFields, out);
}

MaybeError FromJSON(const Json& json, Regions* out) {
  *out = Regions{};
  return DecodeFields(json, kRegionsFields, out);
}

}  // namespace tq::model
